#pragma once
// The control type chooser: tilt (0), arrows (1) or the on-screen wheel (2), saved under
// "ControlType"; its OK button tells the hub which one was chosen.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class ToggleControls : public Component {
  public:
    // Set in the scene: each carries a Toggle.
    ObjectRef toggleGSensor;
    ObjectRef toggleArrows;
    ObjectRef toggleWheel;

    int controlType = 0;
    bool isInit = false;

    void OnCreate() override;

    void OnSelectControls(int type);
    void OnBtnOkSelectedControls();

    KERB_DECLARE(ToggleControls, KERB_FIELDS(toggleGSensor, toggleArrows, toggleWheel),
                 KERB_STATE(controlType, isInit),
                 KERB_OPS(OnSelectControls, OnBtnOkSelectedControls))
};

}  // namespace kerb
