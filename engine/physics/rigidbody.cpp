/*
 * Links a body to its object and the physics world: forces add up here for the next step, while
 * poses are read from and written straight to the object.
 */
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
    // Drops forces not yet applied, so they can't kick the body when it is enabled again.
    pendingForce_ = Vec3(0);
}

std::string Rigidbody::KerbCheckField(std::string_view field, const Value& v) {
    float m;
    // The negated test also refuses NaN, which `m <= 0` would let through; a value that doesn't
    // convert to float gets no error here.
    if (field == "mass" && v.ToFloat(m) && !(m > 0)) return "a mass must be above 0";
    return {};
}

}  // namespace kerb
