#pragma once
// The base of every piece of logic. Hooks are optional: the engine calls a hook only for
// types that override it (found when the type is first seen), so a component without a
// per-frame hook costs nothing per frame. Override hooks as public members.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "engine/core/declare.h"
#include "engine/core/handle.h"
#include "engine/core/name.h"
#include "engine/core/pool.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"

namespace kerb {

namespace detail {
class HookLists;
class Scheduler;
}  // namespace detail
class SceneObject;
class World;
class TypeInfo;
struct OpInfo;
class Collider;
struct Collision;

enum class Receiver { Optional, Required };

class Component {
  public:
    Component() = default;
    // Copies carry the designer-set state only; the engine's bookkeeping starts afresh.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Components live in the engine's pool (engine/core/pool.h), next to those made with them.
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::PoolFree(p, size); }
    // Over-aligned types keep the global forms.
    static void* operator new(std::size_t size, std::align_val_t a) {
        return ::operator new(size, a);
    }
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
        ::operator delete(p, a);
    }

    // --- hooks -------------------------------------------------------------------------
    virtual void OnCreate() {}       // once, when its object is first active in the hierarchy
    virtual void OnEnable() {}       // each time it becomes active and enabled
    virtual void OnDisable() {}      // each time it stops being active and enabled
    virtual void OnStart() {}        // once, before its first frame
    virtual void OnUpdate() {}       // every frame
    virtual void OnLateUpdate() {}   // every frame, after all updates, routines and delayed calls
    virtual void OnFixedUpdate() {}  // every physics step
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    virtual void OnDestroy() {}

    // --- identity ----------------------------------------------------------------------
    SceneObject& gameObject() const { return *object_; }
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& TypeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an object active in the hierarchy (and so created).
    bool IsActiveAndEnabled() const { return live_; }

    // --- calls by name ------------------------------------------------------------------
    // Delayed call of an operation of this component, in game seconds; survives the object
    // being switched off and ends when the component is destroyed.
    void Invoke(Name op, float seconds);
    void InvokeRepeating(Name op, float seconds, float rate);
    void CancelInvoke(Name op);
    void CancelInvoke();  // all of this component
    bool IsInvoking(Name op) const;

    // Starts a routine now: it runs to its first wait before this returns.
    uint32_t StartRoutine(Routine routine);
    // Starts the routine operation of that name (with an argument when one is given).
    uint32_t StartRoutine(Name op, const Value& arg = {});
    void StopRoutine(uint32_t id);
    void StopRoutine(Name op);  // the ones started by that name
    void StopAllRoutines();

    // Calls an operation of this component by name; errors are logged.
    bool Call(Name op, const Value& arg = {}, Value* result = nullptr);

  private:
    friend class World;
    friend class detail::HookLists;
    friend class detail::Scheduler;
    friend detail::SlotId detail::IdOf(const Component*);
    friend detail::HandleId detail::HandleOf(const Component*);
    // Call with the operation already looked up (messages, delayed calls).
    bool CallOp(const OpInfo& info, Name op, const Value& arg, Value* result);
    friend class SceneObject;
    // Every component pays for these: kept to one cache line with a few fields of its own.
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint32_t slot_ = 0, gen_ = 0;
    int32_t listIndex_ = -1;  // in its type's group of the world's hook lists
    // Its pending delayed calls and running routines, oldest first: rings through the
    // scheduler's records (0: none), so that a component with none carries no list.
    uint32_t invokeHead_ = 0;
    uint32_t routineHead_ = 0;
    uint16_t hookGroup_ = UINT16_MAX;  // its type's group in the world's hook lists
    bool enabled_ : 1 = true;
    bool created_ : 1 = false;
    bool started_ : 1 = false;
    bool live_ : 1 = false;          // active and enabled, hooks delivered
    bool pendingStart_ : 1 = false;  // waiting in the start queue
    bool destroyed_ : 1 = false;
};

}  // namespace kerb
