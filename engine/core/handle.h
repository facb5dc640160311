#pragma once
// References to scene objects and components that read as empty once the target is
// destroyed: a slot index plus the slot's generation, checked on every use, and the world
// the slot is in (index and generation in the table of live worlds), so that a handle
// resolves in its own world whichever is running, and reads empty once that world is gone.
#include <cstdint>
#include <typeinfo>

namespace kerb {

class SceneObject;
class Component;

namespace detail {
struct SlotId {
    uint32_t index = 0;
    uint32_t gen = 0;  // 0: empty reference
    friend bool operator==(const SlotId&, const SlotId&) = default;
};
struct HandleId {
    SlotId slot;
    uint32_t world = 0;
    uint32_t worldGen = 0;
};
SceneObject* ResolveObject(const HandleId& id);
Component* ResolveComponent(const HandleId& id);
SlotId IdOf(const SceneObject* o);
SlotId IdOf(const Component* c);
HandleId HandleOf(const SceneObject* o);
HandleId HandleOf(const Component* c);
// Throws std::logic_error: an empty handle was followed with -> or *, where a raw pointer
// would have crashed (or worse, read a reused slot) with nothing said.
// `type`: the component type of a Ref<T>, nullptr for an ObjectRef.
[[noreturn]] void EmptyHandle(const std::type_info* type, bool wasSet);
template <class P>
P* Followed(P* p, const std::type_info* type, bool wasSet) {
    if (!p) [[unlikely]]
        EmptyHandle(type, wasSet);
    return p;
}
}  // namespace detail

class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(const SceneObject* o) : id_(o ? detail::HandleOf(o) : detail::HandleId{}) {}
    ObjectRef(const SceneObject& o) : id_(detail::HandleOf(&o)) {}

    SceneObject* get() const { return id_.slot.gen ? detail::ResolveObject(id_) : nullptr; }
    // Following an empty one throws; test it first (`if (ref)`) where it may be gone.
    SceneObject* operator->() const { return detail::Followed(get(), nullptr, IsSet()); }
    SceneObject& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool IsSet() const { return id_.slot.gen != 0; }  // set once, even if since destroyed
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }
    detail::SlotId id() const { return id_.slot; }

  private:
    detail::HandleId id_;
};

// Component reference of any type; `Ref<T>` is the typed form.
class ComponentRef {
  public:
    ComponentRef() = default;
    ComponentRef(std::nullptr_t) {}
    ComponentRef(const Component* c) : id_(c ? detail::HandleOf(c) : detail::HandleId{}) {}

    Component* get() const { return id_.slot.gen ? detail::ResolveComponent(id_) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const ComponentRef& a, const ComponentRef& b) {
        return a.get() == b.get();
    }
    detail::SlotId id() const { return id_.slot; }

  protected:
    detail::HandleId id_;
};

template <class T>
class Ref : public ComponentRef {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* c) : ComponentRef(c) {}

    // Only ever made from a T, so the cast is exact.
    T* get() const { return static_cast<T*>(ComponentRef::get()); }
    // Following an empty one throws; test it first (`if (ref)`) where it may be gone.
    T* operator->() const { return detail::Followed(get(), &typeid(T), id_.slot.gen != 0); }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
};

}  // namespace kerb
