#pragma once
// The direction arrow: turns, at a limited rate, toward a position the missions set.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Navigator : public Component {
  public:
    ObjectRef myTransform;
    Vec3 targetCalc{0};

    static constexpr float kTurnRate = 7.0f;  // radians per second of game time

    void OnStart() override;
    void OnFixedUpdate() override;

    // Takes the position the target has now; later moves are not followed.
    void SetTarget(SceneObject* _target);

    KERB_DECLARE(Navigator, KERB_STATE(targetCalc), KERB_OPS(SetTarget))
};

// Turns `from` toward `to` by at most `maxRadians`, keeping the length of `from`.
Vec3 RotateVectorTowards(Vec3 from, Vec3 to, float maxRadians);

}  // namespace kerb
