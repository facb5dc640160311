#pragma once
// A scene object that stays switched off for good once consumed (key prefName_prefNum).
#include <string>

#include "engine/core/component.h"

namespace kerb {

class ConsumableObject : public Component {
  public:
    std::string prefName;
    int prefNum = 0;
    bool consumed = false;

    void OnStart() override;

    void Consume();
    void Load();
    void Save();
    void Show();

    std::string Key() const;

    KERB_DECLARE(ConsumableObject, KERB_FIELDS(prefName, prefNum), KERB_STATE(consumed),
                 KERB_OPS(Consume, Load, Save, Show))
};

}  // namespace kerb
