/*
 * Keeps a game world's objects and components in slot tables, drives its frames and decides when
 * component hooks run. Step is the frame loop: clock, starts, fixed steps, update, due work, late
 * update, then destroys and a pending scene load. New objects become active through RefreshActive,
 * which takes their components through ActivateComponent and Register to the start queue or the
 * per-frame hook lists. Destroy just queues; FlushDestroys carries it out and SweepDestroyed frees
 * the memory. While building_ is set activation waits, so that hooks meet finished objects.
 */
#include "engine/core/world.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/platform/random.h"
#include "engine/render/render_system.h"
#include "engine/store/memory_store.h"

namespace kerb {

World* World::current_ = nullptr;

namespace {
// The live worlds, so that each handle finds its own; entry 0 is never used. A freed entry's
// generation moves on, so that handles into a destroyed world read empty.
struct WorldEntry {
    World* world = nullptr;
    uint32_t gen = 0;
};
std::vector<WorldEntry> gWorlds(1);
}  // namespace

namespace detail {
SceneObject* ResolveObject(const HandleId& id) {
    if (id.world >= gWorlds.size()) return nullptr;
    const WorldEntry& w = gWorlds[id.world];
    return w.gen == id.worldGen && w.world ? w.world->ResolveObject(id.slot.index, id.slot.gen)
                                           : nullptr;
}
Component* ResolveComponent(const HandleId& id) {
    if (id.world >= gWorlds.size()) return nullptr;
    const WorldEntry& w = gWorlds[id.world];
    return w.gen == id.worldGen && w.world ? w.world->ResolveComponent(id.slot.index, id.slot.gen)
                                           : nullptr;
}
SlotId IdOf(const SceneObject* o) {
    return {o->slot_, o->gen_};
}
SlotId IdOf(const Component* c) {
    return {c->slot_, c->gen_};
}
HandleId HandleOf(const SceneObject* o) {
    return {{o->slot_, o->gen_}, o->world_->id_, o->world_->idGen_};
}
HandleId HandleOf(const Component* c) {
    // A component not yet attached to an object gets world 0, whose entry has no world, so its
    // handle resolves to null.
    const World* w = c->object_ ? c->object_->world_ : nullptr;
    return {{c->slot_, c->gen_}, w ? w->id_ : 0, w ? w->idGen_ : 0};
}
}  // namespace detail

namespace {
using detail::HookLists;
constexpr uint32_t kPerFrameHooks = kHookStart | kHookUpdate | kHookLateUpdate | kHookFixedUpdate;
}  // namespace

// --- world -----------------------------------------------------------------------------

World::World() {
    // Skips entry 0, whose null world would otherwise make it look free.
    auto free = std::find_if(gWorlds.begin() + 1, gWorlds.end(),
                             [](const WorldEntry& e) { return e.world == nullptr; });
    if (free == gWorlds.end()) free = gWorlds.insert(gWorlds.end(), WorldEntry{});
    free->world = this;
    // Raised on reuse: if a world held entry 2 with generation 1, the next one there gets
    // generation 2, and handles that carry 1 no longer match.
    idGen_ = ++free->gen;
    id_ = uint32_t(free - gWorlds.begin());
    current_ = this;
    store_ = std::make_unique<MemoryStore>();
    input_ = std::make_unique<Input>();
    audio_ = std::make_unique<AudioSystem>(*this);
    physics_ = std::make_unique<PhysicsWorld>(*this);
    render_ = std::make_unique<RenderSystem>(*this);
    platform_ = std::make_unique<Platform>(*this);
    random_ = std::make_unique<Random>();
}

World::~World() {
    // Tear down like a scene unload so that hooks see a consistent world.
    for (auto& r : std::vector<SceneObject*>(roots_))
        DestroyNow(r);
    SweepDestroyed();
    scheduler_.EndAll();
    services_.clear();
    // Cleared after the destroy hooks have run, as they may still resolve handles into this world.
    gWorlds[id_].world = nullptr;
    if (current_ == this) {
        // The newest of the others (a scratch world hands the running one back).
        current_ = nullptr;
        for (auto it = gWorlds.rbegin(); it != gWorlds.rend() && !current_; ++it)
            current_ = it->world;
    }
}

void World::SetStore(std::unique_ptr<SettingsStore> store) {
    store_ = std::move(store);
}

void World::SetTimeScale(float scale) {
    if (scale < 0) scale = 0;
    if (scale == clock_.timeScale) return;
    clock_.timeScale = scale;
    if (HasObservers()) Trace("timescale", fmt::format("{}", scale));
}

void World::RemoveObserver(WorldObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void World::Trace(std::string_view category, std::string_view text) {
    // A scene's own set-up while it is built is not news to a player.
    if (building_) return;
    // Walks a copy, so an observer may add or remove observers from OnEvent; the change counts
    // from the next event.
    for (auto* o : std::vector<WorldObserver*>(observers_))
        o->OnEvent(category, text);
}

// --- frame -----------------------------------------------------------------------------

void World::Step(float realDt) {
    current_ = this;
    if (realDt < 0) realDt = 0;
    clock_.unscaledDeltaTime = realDt;
    // With realDt 0.02 and a scale of 0.5, game time moves by 0.01 and unscaled time by 0.02. At
    // scale 0 game time stands still.
    clock_.deltaTime = realDt * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    clock_.unscaledTime += realDt;
    clock_.timeSinceLevelLoad += clock_.deltaTime;
    clock_.frameCount++;
    scheduler_.BeginFrame();
    input_->BeginFrame();

    RunStarts();

    // Physics in fixed steps of game time; a frozen game takes none.
    physicsAccumulator_ += clock_.deltaTime;
    int steps = 0;
    // Time left over carries into the next frame: 0.05 gathered at a step of 0.02 gives two steps
    // and keeps 0.01. The second test stops a step length of 0 from looping forever.
    while (physicsAccumulator_ >= clock_.fixedDeltaTime && clock_.fixedDeltaTime > 0) {
        physicsAccumulator_ -= clock_.fixedDeltaTime;
        // With a limit of 5, five steps run and the sixth pass drops the rest.
        if (++steps > clock_.maxStepsPerFrame) {
            physicsAccumulator_ = 0;  // spiral of death: drop the backlog
            break;
        }
        clock_.inFixedStep = true;
        hooks_.Run<HookLists::kFixed>();
        physics_->Step(clock_.fixedDeltaTime);
        clock_.inFixedStep = false;
    }

    // Runs again for components that fixed hooks or physics enabled, so they start before this
    // frame's update. Those enabled during update wait for the next frame.
    RunStarts();
    hooks_.Run<HookLists::kUpdate>();
    scheduler_.RunDue();
    hooks_.Run<HookLists::kLate>();
    render_->UpdateVisibility();
    // Comes after the hooks, so an object passed to Destroy in update still exists in late update.
    // Compact follows because destroying takes components off the hook lists.
    FlushDestroys();
    hooks_.Compact();
    input_->EndFrame();
    if (!pendingScene_.empty()) {
        // Taken out and cleared before the load, so that a scene asked for during the load is kept
        // for the next frame's end.
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        DoLoadScene(name);
    }
}

void World::RunStarts() {
    // By index: a start hook may enable further components, which start in this pass too.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        // Destroying a queued component nulls its entry rather than erasing it, so that this index
        // stays right.
        if (!c) continue;
        c->pendingStart_ = false;
        // One disabled while waiting is dropped unstarted; pendingStart_ is already clear, so
        // enabling it again queues it anew.
        if (!c->live_ || c->started_) continue;
        c->started_ = true;
        if (c->type_->hooks() & kHookStart) c->OnStart();
        if (c->live_) Register(c);
    }
    startQueue_.clear();
}

// A component with per-frame hooks comes by twice: the first call queues it, and the second, from
// RunStarts, adds it to the hook lists. One with just a start hook ends up on no list.
void World::Register(Component* c) {
    uint32_t h = c->type_->hooks();
    if (!c->started_) {
        if (!(h & kPerFrameHooks)) {
            c->started_ = true;  // nothing to wait for
        } else {
            if (!c->pendingStart_) {
                c->pendingStart_ = true;
                startQueue_.push_back(c);
            }
            return;
        }
    }
    if (h & (kHookUpdate | kHookLateUpdate | kHookFixedUpdate)) hooks_.Add(c);
}

void World::Unregister(Component* c) {
    hooks_.Remove(c);
}

// Runs OnCreate once in a component's life and OnEnable each time it goes live. OnCreate comes
// before the enabled_ test, so a disabled component on an active object is created too. State is
// tested again after each hook, as the hook may have disabled the component or turned its object
// off.
void World::ActivateComponent(Component* c) {
    if (c->destroyed_ || c->live_) return;
    SceneObject* o = c->object_;
    if (!c->created_) {
        c->created_ = true;
        if (c->type_->hooks() & kHookCreate) c->OnCreate();
        if (c->destroyed_ || !o->activeInHierarchy_) return;
    }
    if (!c->enabled_ || c->live_) return;
    c->live_ = true;
    if (c->type_->hooks() & kHookEnable) c->OnEnable();
    if (c->live_) Register(c);
}

// live_ goes false first, so a nested call from OnDisable returns at once. A waiting start entry
// stays in the queue, where RunStarts passes over it if the component is still not live.
void World::DeactivateComponent(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    Unregister(c);
    if (c->type_->hooks() & kHookDisable) c->OnDisable();
}

// --- objects ---------------------------------------------------------------------------

SceneObject* World::NewObject(std::string name, SceneObject* parent) {
    uint32_t slot = objects_.Acquire();
    auto* o = new SceneObject(this, std::move(name));
    objects_[slot].reset(o);
    o->slot_ = slot;
    o->gen_ = objects_.gen(slot);
    o->parent_ = parent;
    if (parent)
        parent->children_.push_back(o);
    else
        roots_.push_back(o);
    return o;
}

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
    SceneObject* o = NewObject(std::move(name), parent);
    if (!building_) RefreshActive(o);
    return o;
}

void World::AssignSlot(Component* c) {
    uint32_t slot = components_.Acquire();
    // A plain pointer: the component is owned by its object's own list.
    components_[slot] = c;
    c->slot_ = slot;
    c->gen_ = components_.gen(slot);
}

// Moves o to the end of its new list, even if the parent is unchanged.
void World::Reparent(SceneObject* o, SceneObject* parent) {
    auto& from = o->parent_ ? o->parent_->children_ : roots_;
    from.erase(std::remove(from.begin(), from.end(), o), from.end());
    if (o->parent_) o->parent_->CountFollowers();  // the later children moved up one
    o->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(o);
    if (o->watched_ || o->watchedBelow_) o->FollowFromAbove();
    o->Reshaped();
    ++reparents_;
    o->MarkWorldStale();
}

// Brings activeInHierarchy_ in line with the object's own switch, its parent, destruction and
// building_, and recurses on a change alone. Turning on runs the object's components before its
// children; turning off takes the children first. The flag flips before the children are visited,
// because their own result reads it.
void World::RefreshActive(SceneObject* o) {
    bool want = o->activeSelf_ && !o->destroyed_ && !building_ &&
                (o->parent_ ? o->parent_->activeInHierarchy_ : true);
    if (want == o->activeInHierarchy_) return;
    if (want) {
        o->activeInHierarchy_ = true;
        // Goes by index and tests the flag on each pass, as a hook may add components or turn the
        // object off again.
        for (size_t i = 0; i < o->components_.size() && o->activeInHierarchy_; ++i)
            ActivateComponent(o->components_[i].get());
        auto kids = o->children_;  // hooks may re-parent
        for (auto* k : kids)
            if (o->activeInHierarchy_ && k->parent_ == o) RefreshActive(k);
    } else {
        o->activeInHierarchy_ = false;
        auto kids = o->children_;
        for (auto* k : kids)
            if (k->parent_ == o) RefreshActive(k);
        for (size_t i = 0; i < o->components_.size() && !o->activeInHierarchy_; ++i) {
            Component* c = o->components_[i].get();
            DeactivateComponent(c);
            // DeactivateComponent leaves routines alone, so they are ended here, also for
            // components that were not live.
            if (c->routineHead_)
                StopRoutines(*c, nullptr);  // routines end with their object
        }
    }
}

size_t World::objectCount() const {
    size_t n = 0;
    for (uint32_t i = 1; i < objects_.size(); ++i)
        if (objects_[i]) ++n;
    return n;
}

// --- instantiate -----------------------------------------------------------------------

SceneObject* World::CloneTree(const SceneObject& src, SceneObject* parent,
                              std::vector<std::pair<const SceneObject*, SceneObject*>>& objMap,
                              std::vector<std::pair<const Component*, Component*>>& compMap) {
    // Copies a parent before its children and notes the pairs in the maps, which Instantiate needs
    // to redirect references. Destroyed children and components are left out, as is a component
    // whose type can neither clone nor create it.
    SceneObject* o = NewObject(src.name_, parent);
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->localPosition_ = src.localPosition_;
    o->localRotation_ = src.localRotation_;
    o->localScale_ = src.localScale_;
    objMap.emplace_back(&src, o);
    // Exact sizes: a city holds tens of thousands of copies, and growth by doubling would
    // leave a quarter of these arrays unused.
    o->components_.reserve(src.components_.size());
    o->children_.reserve(src.children_.size());
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        std::unique_ptr<Component> copy = c->type_->Clone(*c);
        if (!copy) {
            copy = c->type_->Create();
            if (!copy) continue;
            for (auto* f : c->type_->AllFields())
                f->set(*copy, f->get(*c));
            copy->enabled_ = c->enabled_;
        }
        Component* raw = copy.get();
        raw->object_ = o;
        raw->type_ = c->type_;
        AssignSlot(raw);
        o->components_.push_back(std::move(copy));
        compMap.emplace_back(c.get(), raw);
    }
    for (auto* ch : src.children_)
        if (!ch->destroyed_) CloneTree(*ch, o, objMap, compMap);
    return o;
}

// References between parts of the model must point to the same parts of the copy. If a component
// on A refers to A's child B, its copy is made to refer to the new B; references to objects
// outside the model are kept. This waits until the whole tree exists, since a reference may point
// to a part cloned later.
SceneObject* World::Instantiate(const SceneObject& model, SceneObject* parent) {
    std::vector<std::pair<const SceneObject*, SceneObject*>> objMap;
    std::vector<std::pair<const Component*, Component*>> compMap;
    bool wasBuilding = building_;
    building_ = true;  // activate only once references point into the copy
    SceneObject* copy = CloneTree(model, parent, objMap, compMap);
    building_ = wasBuilding;

    // Takes itself as an argument because a lambda cannot name itself. Lists need the recursion,
    // and records arrive as lists too.
    auto mapValue = [&](auto& self, const Value& v) -> Value {
        if (auto* o = v.As<ObjectRef>()) {
            for (auto& [s, d] : objMap)
                if (o->get() == s) return Value(ObjectRef(d));
        } else if (auto* c = v.As<ComponentRef>()) {
            for (auto& [s, d] : compMap)
                if (c->get() == s) return Value(ComponentRef(d));
        } else if (auto* l = v.As<Value::List>()) {
            Value::List out;
            for (auto& e : *l)
                out.push_back(self(self, e));
            return Value(std::move(out));
        }
        return v;
    };
    for (auto& [s, d] : compMap)
        for (auto* f : d->type_->AllFields()) {
            if (f->kind != ValueKind::Object && f->kind != ValueKind::Component &&
                f->kind != ValueKind::List)
                continue;
            Value before = f->get(*d);
            Value after = mapValue(mapValue, before);
            if (!(after == before)) f->set(*d, after);
        }
    if (!building_) RefreshActive(copy);
    return copy;
}

SceneObject* World::Instantiate(const SceneObject& model, Vec3 position, Quat rotation,
                                SceneObject* parent) {
    // building_ stays set across the inner call too, so hooks first run when the copy has its
    // position, rotation and parent.
    bool wasBuilding = building_;
    building_ = true;
    SceneObject* copy = Instantiate(model, nullptr);
    copy->SetPositionAndRotation(position, rotation);
    if (parent) copy->SetParent(parent, true);
    building_ = wasBuilding;
    if (!building_) RefreshActive(copy);
    return copy;
}

// --- destroy ---------------------------------------------------------------------------

void World::Destroy(SceneObject* object, float delaySeconds) {
    // Due in game time: at time 10 a delay of 2 gives 12, which does not come while the game is
    // frozen. The ObjectRef makes the entry read empty if the object is destroyed sooner.
    if (!object || object->destroyed_) return;
    pendingDestroy_.emplace_back(clock_.time + std::max(0.0f, delaySeconds), ObjectRef(object));
}

void World::Destroy(Component* component) {
    if (component && !component->destroyed_) pendingComponentDestroy_.emplace_back(component);
}

void World::FlushDestroys() {
    // Destroy hooks may ask for more; loop until quiet.
    for (int guard = 0; guard < 64; ++guard) {
        bool any = false;
        // Moved out first, so that requests from hooks land in an empty list and are taken in the
        // next round.
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) {
                DestroyComponentNow(c);
                any = true;
            }
        std::vector<std::pair<double, ObjectRef>> later;
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& [due, r] : objs) {
            SceneObject* o = r.get();
            if (!o) continue;
            // Kept for later without setting any, so entries not yet due cannot keep the loop
            // going.
            if (due > clock_.time) {
                later.emplace_back(due, r);
                continue;
            }
            DestroyNow(o);
            any = true;
        }
        pendingDestroy_.insert(pendingDestroy_.begin(), later.begin(), later.end());
        if (!any) break;
    }
    SweepDestroyed();
}

// Frees c at the end, so callers must not touch it afterwards. The disable hook runs first, then
// OnDestroy if the component was ever created; the slot is held until both are done.
void World::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    DeactivateComponent(c);
    c->destroyed_ = true;
    if (c->created_ && (c->type_->hooks() & kHookDestroy)) c->OnDestroy();
    CancelInvokes(*c, nullptr);
    StopRoutines(*c, nullptr);
    if (c->pendingStart_)
        std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
    components_[c->slot_] = nullptr;
    components_.Release(c->slot_);
    auto& list = c->object_->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }),
               list.end());
}

// Marks o destroyed before hooks run, which makes RefreshActive turn the subtree off and a nested
// call return at once. Children go next, then its own components, then the slot. The object passes
// to dying_ and stays in memory until SweepDestroyed, so pointers held by callers walking a list
// remain valid.
void World::DestroyNow(SceneObject* o) {
    if (o->destroyed_) return;
    o->destroyed_ = true;
    ++objectsDestroyed_;
    ++destroying_;
    RefreshActive(o);  // disabled hooks of the subtree run first
    for (auto* ch : std::vector<SceneObject*>(o->children_)) {
        DestroyNow(ch);
    }
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        if (c->created_ && (c->type_->hooks() & kHookDestroy)) c->OnDestroy();
        CancelInvokes(*c, nullptr);
        StopRoutines(*c, nullptr);
        if (c->pendingStart_)
            std::replace(startQueue_.begin(), startQueue_.end(), c,
                         static_cast<Component*>(nullptr));
        components_[c->slot_] = nullptr;
        components_.Release(c->slot_);
    }
    // Off its list and freed when the teardown ends (SweepDestroyed): taking each of many
    // siblings off at once moved the rest of the list each time. Meanwhile it stays listed,
    // marked destroyed, which lookups skip. A parent going too takes its list with it.
    if (!o->parent_)
        rootsHaveHoles_ = true;
    else if (!o->parent_->destroyed_)
        holedParents_.push_back(o->parent_);
    // The slot lets go at once, so that nothing resolves to it meanwhile.
    dying_.push_back(std::move(objects_[o->slot_]));
    objects_.Release(o->slot_);
    --destroying_;
}

void World::SweepDestroyed() {
    // A hook flushing inside a destroy: the lists being walked must stay as they are.
    if (destroying_ > 0) return;
    auto gone = [](const SceneObject* o) { return o->destroyed_; };
    if (rootsHaveHoles_) std::erase_if(roots_, gone);
    rootsHaveHoles_ = false;
    // A parent that lost five children is listed five times; after sorting, unique leaves one
    // entry and so one pass over its children.
    std::sort(holedParents_.begin(), holedParents_.end());
    holedParents_.erase(std::unique(holedParents_.begin(), holedParents_.end()),
                        holedParents_.end());
    // A listed parent may have been destroyed since. Its mark can still be read because dying_
    // owns it, so this loop must come before the freeing below.
    for (SceneObject* p : holedParents_)
        if (!p->destroyed_) {
            std::erase_if(p->children_, gone);
            p->CountFollowers();
        }
    holedParents_.clear();
    // In the order they were destroyed, children before their parents, as before.
    std::vector<std::unique_ptr<SceneObject>> dying = std::move(dying_);
    dying_.clear();
    dying.clear();
}

}  // namespace kerb
