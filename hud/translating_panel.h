#pragma once
// Slides a HUD panel in from 60 units above its resting place and, after a delay, back up.
// Driven by game time, so it stands still while the city is paused.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class TranslatingPanel : public Component {
  public:
    bool movingImmediatly = false;
    float delayBeforeHide = 0;
    ObjectRef myTrans;
    float speed = 100;
    Vec3 start{0, 60, 0};
    Vec3 end{0, 0, 0};
    bool isMoving = false;
    float startTime = 0;
    float journeyLength = 0;

    void OnEnable() override;
    void OnUpdate() override;

    void Show(bool show);
    Routine HudRaceSetInactive();

  private:
    void Begin(Vec3 from, Vec3 to);
    void Move();

    KERB_DECLARE(TranslatingPanel,
                 KERB_FIELDS(movingImmediatly, delayBeforeHide, speed, start, end),
                 KERB_STATE(isMoving, startTime, journeyLength), KERB_OPS(Show, HudRaceSetInactive))
};

}  // namespace kerb
