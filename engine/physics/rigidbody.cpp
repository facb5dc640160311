#include "engine/physics/rigidbody.h"

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace kerb {

void Rigidbody::AddForce(Vec3 f) {
    pendingForce_ += f;
}
void Rigidbody::MovePosition(Vec3 p) {
    gameObject().SetPosition(p);
}
void Rigidbody::MoveRotation(Quat q) {
    gameObject().SetRotation(q);
}
Vec3 Rigidbody::position() const {
    return gameObject().position();
}
Quat Rigidbody::rotation() const {
    return gameObject().rotation();
}
void Rigidbody::OnEnable() {
    world().physics().Add(this);
}
void Rigidbody::OnDisable() {
    world().physics().Remove(this);
    pendingForce_ = Vec3(0);
}

KERB_REGISTER_TYPE(Rigidbody) {
    type.Field("velocity", &Rigidbody::velocity)
        .Field("angularVelocity", &Rigidbody::angularVelocity)
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("freezeRotation", &Rigidbody::freezeRotation)
        .Op("AddForce", &Rigidbody::AddForce)
        .Op("MovePosition", &Rigidbody::MovePosition)
        .Op("IsSleeping", &Rigidbody::IsSleeping);
}

}  // namespace kerb
