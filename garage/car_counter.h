#pragma once
// The showroom's store of the selected car position, "SelectedCarIndex".
#include "engine/core/component.h"

namespace kerb {

class CarCounter : public Component {
  public:
    int selCarIndex = 0;

    void OnStart() override;

    int GetSelCarIndex();
    void SetSelCarIndex(int num);

    KERB_DECLARE(CarCounter, KERB_STATE(selCarIndex), KERB_OPS(GetSelCarIndex, SetSelCarIndex))
};

}  // namespace kerb
