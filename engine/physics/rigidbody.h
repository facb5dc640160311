#pragma once
// A body that physics moves by its velocity. Kinematic bodies are moved by the logic only.
// Each fixed step a non-kinematic body takes its pending forces over its mass, gravity when
// `useGravity`, then drag, and moves by its velocity; it turns by its angular velocity
// unless `freezeRotation`. Its solid colliders do not pass through other solid colliders
// or the ground: it stops and slides against static ones, is pushed by kinematic ones and
// pushes other dynamic bodies by mass.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/contact_solver.h"

namespace kerb {

class Rigidbody final : public Component {
  public:
    Rigidbody() = default;
    // A copy is a new body: it is registered with physics when it is enabled.
    Rigidbody(const Rigidbody& o)
        : Component(o),
          velocity(o.velocity),
          angularVelocity(o.angularVelocity),
          mass(o.mass),
          drag(o.drag),
          angularDrag(o.angularDrag),
          isKinematic(o.isKinematic),
          useGravity(o.useGravity),
          freezeRotation(o.freezeRotation) {}

    Vec3 velocity{0};
    Vec3 angularVelocity{0};  // radians per second about the world axes
    float mass = 1.0f;
    float drag = 0.0f;          // share of the velocity lost per second
    float angularDrag = 0.05f;  // share of the angular velocity lost per second
    bool isKinematic = false;
    bool useGravity = false;
    bool freezeRotation = false;

    void AddForce(Vec3 force);  // applied at the next step, as an acceleration over mass
    void MovePosition(Vec3 p);  // teleports the object (and wakes contacts)
    void MoveRotation(Quat q);
    bool IsSleeping() const { return false; }
    Vec3 position() const;
    Quat rotation() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    Vec3 pendingForce_{0};
    int index_ = -1;     // in the physics world's body list while enabled
    bool near_ = false;  // something solid (or the ground) was close at the last step
    bool kinematicSeen_ = false;  // isKinematic as the last step saw it
    bool warnedMass_ = false;
    bool warnedPose_ = false;
    uint64_t driveStep_ = 0;  // the step a vehicle was last driven for
    VehicleBuild vehicle_;
    VehicleDrive drive_;

  public:
    // A mass above 0.
    static std::string KerbCheckField(std::string_view field, const Value& v);

    KERB_DECLARE(Rigidbody,
                 KERB_FIELDS(velocity, angularVelocity, mass, drag, angularDrag, isKinematic,
                             useGravity, freezeRotation),
                 KERB_OPS(AddForce, MovePosition, IsSleeping))
};

}  // namespace kerb
