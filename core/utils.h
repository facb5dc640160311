#pragma once
// Scene-level actions for on-screen buttons.
#include <string>

#include "engine/core/component.h"

namespace kerb {

class Utils : public Component {
  public:
    void SetTimeScale(float timescale);
    void LoadScene(const std::string& name);
    void RestartScene();

    KERB_DECLARE(Utils, KERB_OPS(SetTimeScale, LoadScene, RestartScene))
};

}  // namespace kerb
