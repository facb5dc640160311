#pragma once
// Shows the stock pieces of a car while this part is the chosen one.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class OriginalPart : public Component {
  public:
    std::vector<ObjectRef> originalPart;

    void OnBtnPart(bool selected);

    KERB_DECLARE(OriginalPart, KERB_FIELDS(originalPart), KERB_OPS(OnBtnPart))
};

}  // namespace kerb
