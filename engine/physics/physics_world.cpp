#include "engine/physics/physics_world.h"

namespace kerb {

void PhysicsWorld::Step(float) {}

}  // namespace kerb
