#pragma once
// Scene data of the "preview" scene; it has no behaviour.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class PreviewSceneController : public Component {
  public:
    float waitForAds = 5;
    std::vector<std::string> levels;
    ObjectRef levelLabelT;
    ObjectRef loadingLabelT;
    int currentLevel = 0;

    KERB_DECLARE(PreviewSceneController,
                 KERB_FIELDS(waitForAds, levels, levelLabelT, loadingLabelT),
                 KERB_STATE(currentLevel))
};

}  // namespace kerb
