#pragma once
// A traffic car on its path: keeps its distance from the car ahead and stops for the
// player's car or a stopped traffic car in its trigger volume.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class PathMover;
class TrafficWheels;

class TrafficMove : public Component {
  public:
    // All taken before the first frame.
    ObjectRef carMesh;  // the body: the first child
    Ref<TrafficWheels> wheels;
    ObjectRef myTrans;
    Ref<PathMover> sm;
    bool braked = false;

    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    Routine GoFurther();

  private:
    void Brake();

    KERB_DECLARE(TrafficMove, KERB_STATE(carMesh, wheels), KERB_STATE(myTrans, sm, braked),
                 KERB_OPS(GoFurther))
};

}  // namespace kerb
