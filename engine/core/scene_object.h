#pragma once
// A node of the scene: name, tag, layer, active flag, transform, parent, ordered children
// and owned components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"

namespace kerb {

class World;

// The engine's caches of world placements (World::TakeMoved), as bits.
enum MovedFor : uint8_t { kMovedForRender = 1, kMovedForPhysics = 2, kMovedForPaths = 4 };
constexpr int kMovedCaches = 3;

// Whether a component is a T, and as one: what dynamic_cast<T*> gives. A registered
// component type is told from the classes each type descends through; an interface mixed in
// beside Component, or a type of several bases, goes through dynamic_cast.
template <class T>
class ComponentTest {
  public:
    T* operator()(Component* c) const {
        if constexpr (kLined) {
            if (type_.HasLine() && c->type().HasLine())
                return c->type().DescendsFrom(type_) ? static_cast<T*>(c) : nullptr;
        }
        return dynamic_cast<T*>(c);
    }

  private:
    static constexpr bool kLined = std::is_base_of_v<Component, T>;
    using Own = std::conditional_t<kLined, std::remove_cv_t<T>, Component>;
    const TypeInfo& type_ = TypeOf<Own>();
};

class SceneObject {
  public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    ObjectRef ref() const { return ObjectRef(this); }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return *tag_; }
    void SetTag(std::string_view tag) { tag_ = &InternTag(tag); }
    bool CompareTag(std::string_view tag) const { return *tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    // "Root/Child/Grandchild"
    std::string Path() const;

    // --- active state ------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Immediate: the created, enabled and disabled hooks of the whole subtree run before
    // this returns, parent first on the way on, children first on the way off.
    void SetActive(bool on);
    bool IsDestroyed() const { return destroyed_; }
    // Kept when another scene is loaded.
    void SurviveSceneLoads();
    bool survivesSceneLoads() const { return survives_; }

    // --- transform ---------------------------------------------------------------------
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }

    // Fresh placements are read without a call: most reads in a frame find them so.
    Vec3 position() const {
        if (worldStale_) RefreshPosition();
        return worldPosition_;
    }
    void SetPosition(Vec3 p);
    Quat rotation() const {
        RefreshWorld();
        return worldRotation_;
    }
    void SetRotation(Quat q);
    // One change of the local transform where SetPosition then SetRotation make two, with
    // the same result.
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return ToEuler(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }
    Vec3 lossyScale() const {
        RefreshWorld();
        return worldScale_;
    }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    // Turns by Euler angles (degrees) about the object's own axes, or the world's.
    void Rotate(Vec3 degrees, bool worldSpace = false);
    void Translate(Vec3 delta, bool worldSpace = false);
    void LookAt(Vec3 target, Vec3 up = kUp);
    // Lists the object for World::TakeMoved(cache) whenever its world placement changes
    // from now on (engine systems that keep placements call it as they take the object up).
    void WatchPlacement(MovedFor cache);
    // Tells World::TakeReshaped of every change of this object's local position, scale or
    // parent from now on: for caches that bound a descendant's place by an ancestor's (a
    // turn moves nothing farther from it) and watch only that ancestor.
    void WatchReshape() { reshapeWatched_ = true; }
    // Counts every change of the local transform (a cheap "has it moved" test).
    uint64_t transformVersion() const { return transformVersion_; }
    // Asks for the lines the physics step reads (local transform, version, parent) ahead of
    // use, for loops over objects scattered on the heap.
    void PrefetchTransform() const {
        __builtin_prefetch(&localPosition_);
        __builtin_prefetch(&transformVersion_);
        __builtin_prefetch(&parent_);
    }

    // --- hierarchy ---------------------------------------------------------------------
    SceneObject* parent() const { return parent_; }
    // Re-parents; keeps the world placement when asked (the default).
    void SetParent(SceneObject* parent, bool keepWorld = true);
    const std::vector<SceneObject*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    SceneObject* GetChild(int i) const;
    int SiblingIndex() const;
    // A descendant by relative path "a/b/c"; nullptr when missing. Finds inactive ones too.
    SceneObject* Find(std::string_view path) const;
    SceneObject* root();
    bool IsChildOf(const SceneObject* ancestor) const;  // itself counts

    // --- components --------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), TypeOf<T>());
        return raw;
    }
    // For loaders: an instance made from its type table.
    Component* AddComponent(const TypeInfo& type);
    // `type` is the instance's own: GetComponent<T> trusts it.
    Component* AttachComponent(std::unique_ptr<Component> c, const TypeInfo& type) {
        return Attach(std::move(c), type);
    }

    template <class T>
    T* GetComponent() const {
        const ComponentTest<T> test;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (T* t = test(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        const ComponentTest<T> test;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (T* t = test(c.get())) out.push_back(t);
        return out;
    }
    // Itself first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // --- messages ------------------------------------------------------------------------
    // Delivered at once to every component of this object that has the operation.
    // Returns whether any component received it.
    bool SendMessage(Name name, const Value& arg = kNoValue,
                     Receiver receiver = Receiver::Optional);

  private:
    friend class World;
    friend detail::SlotId detail::IdOf(const SceneObject*);
    friend detail::HandleId detail::HandleOf(const SceneObject*);
    friend detail::HandleId detail::HandleOf(const Component*);
    friend class Component;
    SceneObject(World* world, std::string name);
    Component* Attach(std::unique_ptr<Component> c, const TypeInfo& type);
    [[gnu::cold, gnu::noinline]] void NoReceiver(Name name) const;  // keeps the send path small
    // A local change. Under a fresh parent the world placement of this object and of its
    // fresh subtree follows at once, while their lines are at hand: the passes that read
    // it later in the frame find it ready instead of walking up for it. A stale object's
    // subtree is stale already, and is computed when read.
    // `turned`: the local rotation, scale or parent may have changed; without it the world
    // turn and scale kept here and below still hold, and are not computed again.
    void Touch(bool turned = true) {
        ++transformVersion_;
        if (!worldStale_) Follow(turned);  // a fresh object's parent is fresh too
    }
    // A change of the local position, scale or parent.
    void Reshaped() {
        if (reshapeWatched_) NoteReshaped();
    }
    void NoteReshaped();
    // This object is watched, or something below it is: its ancestors visit it on a move.
    void FollowFromAbove();
    void MarkFollower(const SceneObject* child);
    void CountFollowers();
    void MarkWorldStale() {
        if (worldStale_) return;  // a stale object's subtree is stale already
        worldStale_ = true;
        NoteMoved();
        for (auto* c : children_)
            c->MarkWorldStale();
    }
    // Going stale, or placed again, is moving for the caches watching it. Each takes the
    // object fresh again (World::TakeMoved), so no later move can pass unrecorded.
    void NoteMoved() {
        if (uint8_t fresh = uint8_t(watched_ & ~moved_)) {
            moved_ |= fresh;
            RecordMoved(fresh);
        }
    }
    // Places this fresh object from its fresh parent, and its fresh descendants after it.
    void Follow(bool turned);
    void RecordMoved(uint8_t caches);
    // The world position alone (what most readers want), or all of the world placement.
    void RefreshPosition() const;
    void RefreshWorld() const {
        if (worldStale_ || turnStale_) RefreshTurn();
    }
    void RefreshTurn() const;
    // A world point in this object's frame, given the inverse of its fresh world rotation.
    Vec3 ToLocal(Vec3 world, Quat inverseTurn) const;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive,
                           const ComponentTest<T>& test = {}) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (T* t = test(c.get())) out.push_back(t);
        for (auto* ch : children_)
            ch->CollectInChildren<T>(out, includeInactive, test);
    }

    // What a move marks and a placement read walks comes first, in the order they are
    // read: a moving car marks six objects a frame, scattered on the heap, and each cache
    // line less per object is a miss less.
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    World* world_;
    uint32_t slot_ = 0, gen_ = 0;
    // World placement, computed from the parent's on demand and kept until a local change
    // above or here marks it stale; rotation and scale are computed only when asked for.
    mutable bool worldStale_ : 1 = true;
    mutable bool turnStale_ : 1 = true;  // the world rotation and scale, while the position is not
    // Something below is watched: a move places the subtree at once only down to those.
    bool watchedBelow_ : 1 = false;
    bool reshapeWatched_ : 1 = false;
    bool reshapeListed_ : 1 = false;  // waiting in World::TakeReshaped's list: listed once
    // Some child that nothing watches, there or below, may have been placed since the last
    // move: a move leaves such children alone unless one was (a car's body and its wheels
    // stay unread while it drives unseen).
    bool loneFresh_ : 1 = false;
    uint8_t watched_ = 0;  // the World::MovedFor caches told when it moves
    uint8_t moved_ = 0;    // those it is listed for now
    // Of the first eight children, by bit, those watched or with something watched below:
    // a superset, so that a move never leaves one of those unvisited.
    uint8_t followers_ = 0;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable Vec3 worldPosition_{0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1};
    uint32_t transformVersion_ = 0;  // wraps: a false "unmoved" takes 2^32 moves between looks
    std::string name_;
    // A game has a handful of tags and a city tens of thousands of objects: each object
    // points at its tag's one copy.
    static const std::string& InternTag(std::string_view tag);
    const std::string* tag_ = &InternTag("Untagged");
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool survives_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace kerb
