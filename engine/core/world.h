#pragma once
// The running game: scene objects, the frame loop, the clock, delayed calls, routines,
// scene loading and the platform services. Its parts, each in a file pair of its own:
//   slot_pool.h     ids with generations for objects, components, calls and routines
//   hook_lists.h    the components each frame calls, one list per per-frame hook
//   scheduler.h     delayed calls and step routines, due in order
//   scenes.h        scenes by name, and how the world loads one (scenes.cpp)
//   lookup.h        finding objects by name, path and tag
// This file keeps the object lifecycle (create, switch on and off, destroy, copy) and the
// frame that runs the parts in order.
//
// Frame order (World::Step):
//   1. clock advances; input of this frame becomes current
//   2. start hooks of components enabled since the last frame
//   3. physics steps (fixed-step hooks, then integration, then trigger/collision events)
//   4. start hooks of components enabled by physics events
//   5. every-frame hooks
//   6. routines and delayed calls that are due (in due order)
//   7. after-update hooks
//   8. visibility events
//   9. deferred destroys
//  10. a requested scene load
#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/hook_lists.h"
#include "engine/core/lookup.h"
#include "engine/core/scene_object.h"
#include "engine/core/scenes.h"
#include "engine/core/scheduler.h"
#include "engine/core/slot_pool.h"

namespace kerb {

class SettingsStore;
class Input;
class AudioSystem;
class PhysicsWorld;
class RenderSystem;
class Platform;
class Random;

// Receives what a player would see, for traces.
class WorldObserver {
  public:
    virtual ~WorldObserver() = default;
    virtual void OnEvent(std::string_view category, std::string_view text) = 0;
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world stepped or made last, of those still alive (handles never need it: they
    // resolve in their own world).
    static World* Current() { return current_; }

    // --- frames ------------------------------------------------------------------------
    void Step(float realDeltaSeconds);
    uint64_t frame() const { return clock_.frameCount; }

    // --- clock -------------------------------------------------------------------------
    const Clock& clock() const { return clock_; }
    float timeScale() const { return clock_.timeScale; }
    void SetTimeScale(float scale);
    float deltaTime() const {
        return clock_.inFixedStep ? clock_.fixedDeltaTime : clock_.deltaTime;
    }
    double time() const { return clock_.time; }
    double timeSinceLevelLoad() const { return clock_.timeSinceLevelLoad; }
    void SetFixedDeltaTime(float dt) { clock_.fixedDeltaTime = dt; }

    // --- objects -----------------------------------------------------------------------
    // New root object (or child of `parent`), active unless said otherwise.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Copy of a model object with its subtree and components; references inside the model
    // point into the copy. Placed under `parent` (root when null) keeping its world placement.
    SceneObject* Instantiate(const SceneObject& model, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& model, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    // Deferred to the end of the frame, after the disabled hooks have run. While the
    // destroys of a flush (or a scene's teardown) run, those already done stay in roots()
    // and children() marked IsDestroyed(), which lookups skip; they are gone when it ends.
    void Destroy(SceneObject* object, float delaySeconds = 0);
    void Destroy(Component* component);
    // Applies pending destroys now (the frame does it by itself).
    void FlushDestroys();

    const std::vector<SceneObject*>& roots() const { return roots_; }
    // Counts re-parentings, so that caches of what hangs under what can tell it still holds.
    uint64_t reparentCount() const { return reparents_; }
    // First active object with that name; "a/b" walks from a root named "a".
    SceneObject* Find(std::string_view nameOrPath) const {
        return detail::Find(roots_, nameOrPath);
    }
    // Active or not, by path from a root.
    SceneObject* FindAny(std::string_view path) const { return detail::FindAny(roots_, path); }
    SceneObject* FindWithTag(std::string_view tag) const {
        return detail::FindWithTag(roots_, tag);
    }
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const {
        return detail::FindAllWithTag(roots_, tag);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* r : roots_)
            if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* r : roots_) {
            auto v = r->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }
    // Every live object, depth first from the roots in order.
    void ForEachObject(const std::function<void(SceneObject&)>& fn) const {
        detail::ForEachObject(roots_, fn);
    }
    size_t objectCount() const;

    // --- scenes ------------------------------------------------------------------------
    SceneRegistry& scenes() { return scenes_; }
    // Happens once, at the end of this frame, with the latest name asked for.
    void LoadScene(std::string_view name);
    // Loads at once (start-up, tests). False when the scene is unknown or fails to build.
    bool LoadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }
    // Loads that failed so far: most leave the old scene running, so its name tells none.
    uint64_t sceneLoadFaults() const { return sceneLoadFaults_; }
    // Objects made between these two are activated together at the end, once all their
    // components and fields are in place (scene loads do this by themselves).
    void BeginBuilding() { ++buildDepth_, building_ = true; }
    void EndBuilding();
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    // True while the old scene is torn down for a new one: contacts between its objects end
    // without exits, since their receivers may already be gone.
    bool unloadingScene() const { return unloading_; }
    // Called after each scene load (the store checkpoints here).
    void OnSceneLoaded(std::function<void(const std::string&)> fn) {
        sceneLoaded_.push_back(std::move(fn));
    }

    // --- services ----------------------------------------------------------------------
    SettingsStore& store() { return *store_; }
    void SetStore(std::unique_ptr<SettingsStore> store);
    AssetLibrary& assets() { return assets_; }
    Input& input() { return *input_; }
    AudioSystem& audio() { return *audio_; }
    PhysicsWorld& physics() { return *physics_; }
    RenderSystem& render() { return *render_; }
    Platform& platform() { return *platform_; }
    Random& random() { return *random_; }
    // Further services by type, made on first use (advertising SDK, vehicle package, ...).
    template <class T>
    T& Service() {
        auto it = services_.find(typeid(T));
        if (it == services_.end())
            it = services_.emplace(typeid(T), std::shared_ptr<void>(std::make_shared<T>())).first;
        return *static_cast<T*>(it->second.get());
    }
    template <class T>
    void SetService(std::shared_ptr<T> s) {
        services_[typeid(T)] = std::move(s);
    }

    // --- traces ------------------------------------------------------------------------
    void AddObserver(WorldObserver* o) { observers_.push_back(o); }
    void RemoveObserver(WorldObserver* o);
    bool HasObservers() const { return !observers_.empty(); }
    void Trace(std::string_view category, std::string_view text);

    // --- placement caches ---------------------------------------------------------------
    // Calls fn once for every live object watched by this cache (SceneObject::
    // WatchPlacement) whose world placement changed (its transform, an ancestor's, or its
    // parent) since the cache last took it, in the order they first moved. Systems that
    // keep world placements refresh only these.
    // fn(object, slot): the slot is the object's index among the world's objects, for
    // caches that keep what they know of an object by it.
    template <class F>
    void TakeMoved(MovedFor cache, F&& fn) {
        std::vector<MovedEntry>& list = moved_[MovedIndex(cache)];
        // By index: whatever fn moves is taken in this call too.
        for (size_t i = 0; i < list.size(); ++i) {
            // Moved objects are scattered on the heap: ask for the next ones early.
            if (i + 8 < list.size() && list[i + 8].slot < objects_.size())
                if (const SceneObject* ahead = objects_[list[i + 8].slot].get())
                    ahead->PrefetchTransform();
            const MovedEntry e = list[i];
            if (SceneObject* o = ResolveObject(e.slot, e.gen)) {
                o->moved_ &= uint8_t(~cache);
                o->RefreshPosition();  // fresh: its next move goes stale, and is listed, again
                fn(*o, e.slot);
            }
        }
        list.clear();
    }
    // Objects moved since the cache last took them, so far.
    size_t movedWaiting(MovedFor cache) const {
        return moved_[MovedIndex(cache)].size();
    }

    // Calls fn once for every live object watched for it (SceneObject::WatchReshape) whose
    // local position, scale or parent changed since the last call, in the order of change.
    template <class F>
    void TakeReshaped(F&& fn) {
        // By index: whatever fn reshapes is taken in this call too.
        for (size_t i = 0; i < reshaped_.size(); ++i) {
            const MovedEntry e = reshaped_[i];
            if (SceneObject* o = ResolveObject(e.slot, e.gen)) {
                o->reshapeListed_ = false;  // a change made by fn lists it again
                fn(*o);
            }
        }
        reshaped_.clear();
    }
    size_t reshapedWaiting() const { return reshaped_.size(); }

    // --- engine internals used by components -------------------------------------------
    void ScheduleInvoke(Component& c, Name op, float delay, float rate) {
        scheduler_.ScheduleInvoke(c, op, delay, rate);
    }
    void CancelInvokes(Component& c, const Name* op) { scheduler_.CancelInvokes(c, op); }
    bool HasInvoke(const Component& c, Name op) const { return scheduler_.HasInvoke(c, op); }
    uint32_t StartRoutine(Component& c, Routine r, uint64_t nameHash) {
        return scheduler_.StartRoutine(c, std::move(r), nameHash);
    }
    void StopRoutine(Component& c, uint32_t id) { scheduler_.StopRoutine(c, id); }
    void StopRoutines(Component& c, const uint64_t* nameHash) {
        scheduler_.StopRoutines(c, nameHash);
    }
    size_t routineCount() const { return scheduler_.routineCount(); }
    SceneObject* ResolveObject(uint32_t index, uint32_t gen) const {
        return objects_.Holds(index, gen) ? objects_[index].get() : nullptr;
    }
    Component* ResolveComponent(uint32_t index, uint32_t gen) const {
        return components_.Holds(index, gen) ? components_[index] : nullptr;
    }
    // Grows with each object destroyed: a raw pointer to an object of this world taken
    // while it read some value stays good as long as it reads the same.
    uint64_t objectsDestroyed() const { return objectsDestroyed_; }

  private:
    friend class SceneObject;
    friend class Component;
    friend detail::HandleId detail::HandleOf(const SceneObject*);
    friend detail::HandleId detail::HandleOf(const Component*);
    friend SceneObject* detail::ResolveObject(const detail::HandleId&);
    friend Component* detail::ResolveComponent(const detail::HandleId&);

    static int MovedIndex(MovedFor cache) { return std::countr_zero(unsigned(cache)); }
    void RecordMoved(uint32_t slot, uint32_t gen, uint8_t caches) {
        for (int k = 0; k < kMovedCaches; ++k)
            if (caches & (1u << k)) moved_[k].push_back({slot, gen});
    }

    void NoteReshaped(uint32_t slot, uint32_t gen) { reshaped_.push_back({slot, gen}); }

    // lifecycle
    SceneObject* NewObject(std::string name, SceneObject* parent);
    void AssignSlot(Component* c);
    void Reparent(SceneObject* o, SceneObject* parent);
    void RefreshActive(SceneObject* o);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void Register(Component* c);
    void Unregister(Component* c);
    void RunStarts();
    void DestroyNow(SceneObject* o);
    // Takes the objects destroyed since the last call off their lists and frees them.
    void SweepDestroyed();
    void DestroyComponentNow(Component* c);
    bool DoLoadScene(const std::string& name);
    SceneObject* CloneTree(const SceneObject& src, SceneObject* parent,
                           std::vector<std::pair<const SceneObject*, SceneObject*>>& objMap,
                           std::vector<std::pair<const Component*, Component*>>& compMap);

    static World* current_;
    uint32_t id_ = 0, idGen_ = 0;  // in the table of live worlds that handles resolve through
    Clock clock_;
    double physicsAccumulator_ = 0;
    detail::SlotPool<std::unique_ptr<SceneObject>> objects_;  // owns them
    detail::SlotPool<Component*> components_;                 // their objects own them
    std::vector<SceneObject*> roots_;
    uint64_t reparents_ = 0;
    detail::HookLists hooks_;
    uint64_t objectsDestroyed_ =
        0;  // lets a caller holding a raw pointer tell cheaply that none went
    // By slot and generation: an object destroyed since it moved resolves to nothing.
    struct MovedEntry {
        uint32_t slot, gen;
    };
    std::vector<MovedEntry> moved_[kMovedCaches];
    std::vector<MovedEntry> reshaped_;
    // Destroyed objects still on their lists, until SweepDestroyed.
    std::vector<std::unique_ptr<SceneObject>> dying_;
    std::vector<SceneObject*> holedParents_;  // whose children lists hold some of them
    bool rootsHaveHoles_ = false;
    int destroying_ = 0;  // DestroyNow calls under way
    std::vector<Component*> startQueue_;
    std::vector<std::pair<double, ObjectRef>> pendingDestroy_;
    std::vector<ComponentRef> pendingComponentDestroy_;
    bool building_ = false;  // a scene is being built: activation waits until it is complete
    int buildDepth_ = 0;
    bool unloading_ = false;

    detail::Scheduler scheduler_{clock_};

    SceneRegistry scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    uint64_t sceneLoadFaults_ = 0;
    std::vector<std::function<void(const std::string&)>> sceneLoaded_;

    AssetLibrary assets_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<RenderSystem> render_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Random> random_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<WorldObserver*> observers_;
};

}  // namespace kerb
