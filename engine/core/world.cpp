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
    const World* w = c->object_ ? c->object_->world_ : nullptr;
    return {{c->slot_, c->gen_}, w ? w->id_ : 0, w ? w->idGen_ : 0};
}
}  // namespace detail

namespace {
constexpr int kUpdate = 0, kLate = 1, kFixed = 2;
constexpr uint32_t kPerFrameHooks = kHookStart | kHookUpdate | kHookLateUpdate | kHookFixedUpdate;
constexpr size_t kTimerAhead = 8;  // how far ahead due timers are prefetched

// A component's own fields start past the base's bookkeeping: fetch both lines.
inline void PrefetchComponent(const Component* c) {
    __builtin_prefetch(c);
    __builtin_prefetch(reinterpret_cast<const char*>(c) + 64);
}
}  // namespace

// --- scene registry --------------------------------------------------------------------

void SceneRegistry::Register(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}
bool SceneRegistry::Has(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}
const SceneBuilder* SceneRegistry::Find(std::string_view name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}
std::vector<std::string> SceneRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, b] : builders_)
        out.push_back(n);
    return out;
}

// --- world -----------------------------------------------------------------------------

World::World() {
    auto free = std::find_if(gWorlds.begin() + 1, gWorlds.end(),
                             [](const WorldEntry& e) { return e.world == nullptr; });
    if (free == gWorlds.end()) free = gWorlds.insert(gWorlds.end(), WorldEntry{});
    free->world = this;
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
    for (uint32_t i = 1; i < routines_.size(); ++i)
        if (routines_[i].live && routines_[i].handle) routines_[i].handle.destroy();
    services_.clear();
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
    for (auto* o : std::vector<WorldObserver*>(observers_))
        o->OnEvent(category, text);
}

// --- frame -----------------------------------------------------------------------------

void World::Step(float realDt) {
    current_ = this;
    if (realDt < 0) realDt = 0;
    clock_.unscaledDeltaTime = realDt;
    clock_.deltaTime = realDt * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    clock_.unscaledTime += realDt;
    clock_.timeSinceLevelLoad += clock_.deltaTime;
    clock_.frameCount++;
    frameStartSeq_ = timerSeq_;
    input_->BeginFrame();

    RunStarts();

    // Physics in fixed steps of game time; a frozen game takes none.
    physicsAccumulator_ += clock_.deltaTime;
    int steps = 0;
    while (physicsAccumulator_ >= clock_.fixedDeltaTime && clock_.fixedDeltaTime > 0) {
        physicsAccumulator_ -= clock_.fixedDeltaTime;
        if (++steps > clock_.maxStepsPerFrame) {
            physicsAccumulator_ = 0;  // spiral of death: drop the backlog
            break;
        }
        clock_.inFixedStep = true;
        RunList<kFixed>();
        physics_->Step(clock_.fixedDeltaTime);
        clock_.inFixedStep = false;
    }

    RunStarts();
    RunList<kUpdate>();
    RunTimers();
    RunList<kLate>();
    render_->UpdateVisibility();
    FlushDestroys();
    CompactLists();
    input_->EndFrame();
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        DoLoadScene(name);
    }
}

template <int List>
void World::RunList() {
    auto& items = lists_[List].items;
    ++walking_;
    // Entries added during the walk wait for the next one; removed ones are holes. Read
    // through data(): a hook may add entries and so move the storage.
    constexpr size_t kAhead = 8;  // components live all over the heap: fetch them early
    for (size_t i = 0, n = items.size(); i < n; ++i) {
        if (i + kAhead < n)
            if (Component* ahead = items.data()[i + kAhead]) PrefetchComponent(ahead);
        Component* c = items.data()[i];
        if (!c) continue;
        if constexpr (List == kUpdate)
            c->OnUpdate();
        else if constexpr (List == kLate)
            c->OnLateUpdate();
        else
            c->OnFixedUpdate();
    }
    --walking_;
}

void World::RunStarts() {
    // By index: a start hook may enable further components, which start in this pass too.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        c->pendingStart_ = false;
        if (!c->live_ || c->started_) continue;
        c->started_ = true;
        if (c->type_->hooks() & kHookStart) c->OnStart();
        if (c->live_) Register(c);
    }
    startQueue_.clear();
}

void World::AddToList(int list, Component* c) {
    if (c->listIndex_[list] >= 0) return;
    c->listIndex_[list] = int32_t(lists_[list].items.size());
    lists_[list].items.push_back(c);
}

void World::RemoveFromList(int list, Component* c) {
    int32_t i = c->listIndex_[list];
    if (i < 0) return;
    lists_[list].items[i] = nullptr;
    lists_[list].holes++;
    c->listIndex_[list] = -1;
}

void World::CompactLists() {
    if (walking_) return;
    for (int l = 0; l < 3; ++l) {
        auto& L = lists_[l];
        if (!L.holes) continue;
        size_t w = 0;
        for (size_t r = 0; r < L.items.size(); ++r)
            if (Component* c = L.items[r]) {
                c->listIndex_[l] = int32_t(w);
                L.items[w++] = c;
            }
        L.items.resize(w);
        L.holes = 0;
    }
}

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
    if (h & kHookUpdate) AddToList(kUpdate, c);
    if (h & kHookLateUpdate) AddToList(kLate, c);
    if (h & kHookFixedUpdate) AddToList(kFixed, c);
}

void World::Unregister(Component* c) {
    for (int l = 0; l < 3; ++l)
        RemoveFromList(l, c);
}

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
    components_[slot] = c;
    c->slot_ = slot;
    c->gen_ = components_.gen(slot);
}

void World::Reparent(SceneObject* o, SceneObject* parent) {
    auto& from = o->parent_ ? o->parent_->children_ : roots_;
    from.erase(std::remove(from.begin(), from.end(), o), from.end());
    o->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(o);
    o->MarkWorldStale();
}

void World::RefreshActive(SceneObject* o) {
    bool want = o->activeSelf_ && !o->destroyed_ && !building_ &&
                (o->parent_ ? o->parent_->activeInHierarchy_ : true);
    if (want == o->activeInHierarchy_) return;
    if (want) {
        o->activeInHierarchy_ = true;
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
            if (!c->routineIds_.empty())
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

void World::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
        if (o->destroyed_) return;
        fn(*o);
        for (size_t i = 0; i < o->children_.size(); ++i)
            walk(o->children_[i]);
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        walk(roots_[i]);
}

namespace {
SceneObject* FindActiveByName(SceneObject* o, std::string_view name) {
    if (!o->ActiveInHierarchy() || o->IsDestroyed()) return nullptr;
    if (o->name() == name) return o;
    for (auto* c : o->children())
        if (auto* f = FindActiveByName(c, name)) return f;
    return nullptr;
}
SceneObject* FindActiveByTag(SceneObject* o, std::string_view tag) {
    if (!o->ActiveInHierarchy() || o->IsDestroyed()) return nullptr;
    if (o->tag() == tag) return o;
    for (auto* c : o->children())
        if (auto* f = FindActiveByTag(c, tag)) return f;
    return nullptr;
}
}  // namespace

SceneObject* World::Find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        SceneObject* o = FindAny(name);
        return o && o->ActiveInHierarchy() ? o : nullptr;
    }
    for (auto* r : roots_)
        if (auto* f = FindActiveByName(r, name)) return f;
    return nullptr;
}

SceneObject* World::FindAny(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* r : roots_) {
        if (r->destroyed_ || r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (auto* f = r->Find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    for (auto* r : roots_)
        if (auto* f = FindActiveByTag(r, tag)) return f;
    return nullptr;
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    ForEachObject([&](SceneObject& o) {
        if (o.ActiveInHierarchy() && o.tag() == tag) out.push_back(&o);
    });
    return out;
}

// --- instantiate -----------------------------------------------------------------------

SceneObject* World::CloneTree(const SceneObject& src, SceneObject* parent,
                              std::vector<std::pair<const SceneObject*, SceneObject*>>& objMap,
                              std::vector<std::pair<const Component*, Component*>>& compMap) {
    SceneObject* o = NewObject(src.name_, parent);
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->localPosition_ = src.localPosition_;
    o->localRotation_ = src.localRotation_;
    o->localScale_ = src.localScale_;
    objMap.emplace_back(&src, o);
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

SceneObject* World::Instantiate(const SceneObject& model, SceneObject* parent) {
    std::vector<std::pair<const SceneObject*, SceneObject*>> objMap;
    std::vector<std::pair<const Component*, Component*>> compMap;
    bool wasBuilding = building_;
    building_ = true;  // activate only once references point into the copy
    SceneObject* copy = CloneTree(model, parent, objMap, compMap);
    building_ = wasBuilding;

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
}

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

void World::DestroyNow(SceneObject* o) {
    if (o->destroyed_) return;
    o->destroyed_ = true;
    ++objectsDestroyed_;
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
    auto& from = o->parent_ ? o->parent_->children_ : roots_;
    // Each object is once in its list; a teardown destroys the first root each time, so a
    // search from the front keeps unloading many roots linear, where a full remove was not.
    if (auto it = std::find(from.begin(), from.end(), o); it != from.end()) from.erase(it);
    // The slot lets go before the object is deleted, so that nothing resolves to it meanwhile.
    std::unique_ptr<SceneObject> dying = std::move(objects_[o->slot_]);
    objects_.Release(o->slot_);
    dying.reset();
}

// --- scenes ----------------------------------------------------------------------------

void World::LoadScene(std::string_view name) {
    pendingScene_ = std::string(name);
}

bool World::LoadSceneNow(std::string_view name) {
    pendingScene_.clear();
    std::string n(name);
    if (!scenes_.Has(n)) {
        DoLoadScene(n);  // logs
        return false;
    }
    DoLoadScene(n);
    return activeScene_ == n;
}

void World::DoLoadScene(const std::string& name) {
    const SceneBuilder* builder = scenes_.Find(name);
    if (!builder) {
        Log::Error(fmt::format("Scene \"{}\" cannot be loaded: no scene of that name", name));
        return;
    }
    SceneBuilder build = *builder;  // the builder may register scenes
    unloading_ = true;
    for (auto* r : std::vector<SceneObject*>(roots_))
        if (!r->survives_) DestroyNow(r);
    FlushDestroys();
    unloading_ = false;
    CompactLists();
    activeScene_ = name;
    clock_.timeSinceLevelLoad = 0;
    std::vector<SceneObject*> before(roots_);
    building_ = true;
    ++buildDepth_;
    std::string error;
    bool ok = build(*this, &error);
    --buildDepth_;
    building_ = buildDepth_ > 0;
    if (!ok) {
        Log::Error(fmt::format("Scene \"{}\" failed to load: {}", name, error));
        for (auto* r : std::vector<SceneObject*>(roots_))
            if (std::find(before.begin(), before.end(), r) == before.end()) DestroyNow(r);
        activeScene_.clear();
        return;
    }
    if (HasObservers()) Trace("scene", name);
    for (auto* r : std::vector<SceneObject*>(roots_))
        RefreshActive(r);
    for (auto& fn : std::vector(sceneLoaded_))
        fn(name);
}

void World::EndBuilding() {
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0) return;
    building_ = false;
    for (auto* r : std::vector<SceneObject*>(roots_))
        RefreshActive(r);
}

// --- delayed calls -----------------------------------------------------------------------

void World::PushTimer(double due, uint32_t id, bool routine, bool realtime) {
    (realtime ? realtimeTimers_ : timers_).push(due, timerSeq_++, id, routine, realtime);
}

// What a timer a few places ahead will touch: routines and components live all over the heap.
void World::PrefetchTimer(const TimerEntry& e) const {
    if (e.routine) {
        uint32_t idx = e.id & kRoutineIndexMask;
        if (idx >= routines_.size() || !routines_[idx].handle) return;
        const RoutineRecord& r = routines_[idx];
        __builtin_prefetch(r.handle.address());
        if (r.owner.index < components_.size())
            if (const Component* c = components_[r.owner.index]) PrefetchComponent(c);
    } else if (e.id < invokes_.size()) {
        uint32_t slot = invokes_[e.id].target.index;
        if (slot < components_.size())
            if (const Component* c = components_[slot]) PrefetchComponent(c);
    }
}

void World::ScheduleInvoke(Component& c, Name op, float delay, float rate) {
    uint32_t id = invokes_.Acquire();
    auto& r = invokes_[id];
    r.target = detail::IdOf(&c);
    r.hash = op.hash;
    r.op = c.type_->FindOp(op.hash);
    if (r.op)
        r.name.clear();  // the table's own name serves; no copy per call
    else
        r.name.assign(op.text);
    r.rate = rate;
    r.live = true;
    c.invokeIds_.push_back(id);
    PushTimer(clock_.time + std::max(0.0f, delay), id, false, false);
}

void World::CancelInvokes(Component& c, const Name* op) {
    auto& ids = c.invokeIds_;
    for (size_t i = 0; i < ids.size();) {
        auto& r = invokes_[ids[i]];
        if (!op || r.hash == op->hash) {
            r.live = false;  // the queue entry finds it dead and frees it
            ids[i] = ids.back();
            ids.pop_back();
        } else {
            ++i;
        }
    }
}

bool World::HasInvoke(const Component& c, Name op) const {
    for (uint32_t id : c.invokeIds_)
        if (invokes_[id].live && invokes_[id].hash == op.hash) return true;
    return false;
}

void World::RunTimers() {
    // Routines waiting one frame: those asked for in an earlier frame. The two lists swap so
    // that neither gives its storage back between frames.
    if (!nextFrameRoutines_.empty()) {
        auto& due = nextFrameScratch_;
        due.swap(nextFrameRoutines_);
        for (size_t i = 0, n = due.size(); i < n; ++i) {
            if (i + kTimerAhead < n) PrefetchTimer({0, 0, due[i + kTimerAhead].first, true, false});
            auto [id, frame] = due[i];
            if (frame >= clock_.frameCount) {
                nextFrameRoutines_.emplace_back(id, frame);
                continue;
            }
            ResumeRoutine(id);
        }
        due.clear();
    }
    for (int q = 0; q < 2; ++q) {
        auto& heap = q == 0 ? timers_ : realtimeTimers_;
        double now = q == 0 ? clock_.time : clock_.unscaledTime;
        // Due entries come in batches copied out of the queue, walked like a plain list. Calls
        // may queue more, but nothing they queue is due before the next frame, so the order
        // is the queue's.
        auto& batch = timerBatch_;
        while (heap.TakeDue(now, frameStartSeq_, batch)) {
            for (size_t i = 0, n = batch.size(); i < n; ++i) {
                if (i + kTimerAhead < n) PrefetchTimer(batch[i + kTimerAhead]);
                const TimerEntry& e = batch[i];
                if (e.routine)
                    ResumeRoutine(e.id);  // a routine ended meanwhile is skipped there
                else
                    RunInvoke(e);
            }
        }
        batch.clear();
    }
}

[[gnu::always_inline]] inline void World::RunInvoke(const TimerEntry& e) {
    InvokeRecord& r = invokes_[e.id];
    if (!r.live) {
        invokes_.Release(e.id);
        return;
    }
    Component* c = ResolveComponent(r.target.index, r.target.gen);
    if (!c || c->destroyed_) {
        r.live = false;
        invokes_.Release(e.id);
        return;
    }
    // Read before the call: the call may schedule more and so move invokes_.
    const OpInfo* op = r.op;
    std::string name;
    if (!op) name = r.name;
    if (r.rate >= 0) {
        PushTimer(e.due + std::max(r.rate, 1e-6f), e.id, false, false);
    } else {
        r.live = false;
        auto& ids = c->invokeIds_;
        ids.erase(std::remove(ids.begin(), ids.end(), e.id), ids.end());
        invokes_.Release(e.id);
    }
    if (op && op->run0)
        op->run0(*op, *c);  // what CallOp does for a call without a value
    else if (op)
        c->CallOp(*op, Name(op->name, op->hash), kNoValue, nullptr);
    else
        c->Call(Name(name));
}

// --- routines --------------------------------------------------------------------------

World::RoutineRecord* World::Record(uint32_t id) {
    uint32_t idx = id & kRoutineIndexMask;
    if (idx == 0 || idx >= routines_.size()) return nullptr;
    auto& r = routines_[idx];
    return r.live && routines_.gen(idx) == (id >> kRoutineIndexBits) ? &r : nullptr;
}

uint32_t World::NewRoutineRecord(Component& c, Routine::Handle h, uint64_t nameHash) {
    if (routines_.Full(kRoutineIndexMask)) {
        Log::Error("Too many routines running; routine not started");
        h.destroy();
        return 0;
    }
    uint32_t idx = routines_.Acquire();
    auto& r = routines_[idx];
    r.handle = h;
    r.owner = detail::IdOf(&c);
    r.nameHash = nameHash;
    r.parent = r.child = 0;
    r.live = true;
    r.executing = r.stopRequested = false;
    uint32_t id = (routines_.gen(idx) << kRoutineIndexBits) | idx;
    c.routineIds_.push_back(id);
    ++liveRoutines_;
    return id;
}

uint32_t World::StartRoutine(Component& c, Routine r, uint64_t nameHash) {
    if (!r.Valid()) return 0;
    if (c.destroyed_ || !c.object_->activeInHierarchy_) {
        // Routines belong to live objects only.
        Log::Warning(
            fmt::format("Routine not started: object \"{}\" is not active", c.object_->Path()));
        return 0;
    }
    uint32_t id = NewRoutineRecord(c, r.Release(), nameHash);
    if (id) ResumeRoutine(id);
    return id;
}

void World::ResumeRoutine(uint32_t id) {
    RoutineRecord* r = Record(id);
    if (!r || r->executing) return;
    r->executing = true;
    Routine::Handle h = r->handle;
    h.resume();
    // The usual outcome inline: a wait for time or for the next frame. A record cannot end
    // while it executes (EndRoutine only marks it), but the vector may have grown.
    r = &routines_[id & kRoutineIndexMask];
    auto& p = h.promise();
    if (!r->stopRequested && !h.done()) {
        switch (p.waitKind) {
            case Routine::WaitKind::Seconds:
                r->executing = false;
                p.waitKind = Routine::WaitKind::None;
                PushTimer(clock_.time + std::max(0.0f, p.waitSeconds), id, true, false);
                return;
            case Routine::WaitKind::Frame:
                r->executing = false;
                p.waitKind = Routine::WaitKind::None;
                nextFrameRoutines_.emplace_back(id, clock_.frameCount);
                return;
            default:
                break;
        }
    }
    AfterResume(id);
}

void World::AfterResume(uint32_t id) {
    RoutineRecord* r = Record(id);  // the vector may have grown during the step
    if (!r) return;
    r->executing = false;
    auto& p = r->handle.promise();
    if (r->stopRequested || r->handle.done()) {
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& e) {
                Log::Error(fmt::format("Routine ended by an error: {}", e.what()));
            } catch (...) {
                Log::Error("Routine ended by an error");
            }
        }
        EndRoutine(id, !r->stopRequested);
        return;
    }
    auto kind = p.waitKind;
    p.waitKind = Routine::WaitKind::None;
    switch (kind) {
        case Routine::WaitKind::Seconds:
            PushTimer(clock_.time + std::max(0.0f, p.waitSeconds), id, true, false);
            break;
        case Routine::WaitKind::Realtime:
            PushTimer(clock_.unscaledTime + std::max(0.0f, p.waitSeconds), id, true, true);
            break;
        case Routine::WaitKind::Frame:
        case Routine::WaitKind::None:
            nextFrameRoutines_.emplace_back(id, clock_.frameCount);
            break;
        case Routine::WaitKind::Child: {
            Routine::Handle child = std::exchange(p.child, {});
            Component* owner = ResolveComponent(r->owner.index, r->owner.gen);
            if (!owner) {
                child.destroy();
                EndRoutine(id, false);
                return;
            }
            uint32_t cid = NewRoutineRecord(*owner, child, 0);
            if (!cid) return;
            r = Record(id);
            r->child = cid;
            Record(cid)->parent = id;
            ResumeRoutine(cid);
            break;
        }
    }
}

void World::EndRoutine(uint32_t id, bool resumeParent) {
    RoutineRecord* r = Record(id);
    if (!r) return;
    if (r->executing) {
        r->stopRequested = true;  // ends when it next suspends
        return;
    }
    uint32_t parent = r->parent, child = r->child;
    Routine::Handle h = r->handle;
    detail::SlotId owner = r->owner;
    r->live = false;
    r->handle = {};
    --liveRoutines_;
    routines_.Release(id & kRoutineIndexMask);
    if (Component* c = ResolveComponent(owner.index, owner.gen)) {
        auto& ids = c->routineIds_;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    if (child) EndRoutine(child, false);
    h.destroy();
    if (parent) {
        if (RoutineRecord* p = Record(parent)) {
            p->child = 0;
            if (resumeParent) ResumeRoutine(parent);
        }
    }
}

void World::StopRoutine(Component& c, uint32_t id) {
    for (uint32_t rid : c.routineIds_)
        if (rid == id) {
            EndRoutine(id, false);
            return;
        }
}

void World::StopRoutines(Component& c, const uint64_t* nameHash) {
    auto ids = c.routineIds_;
    for (uint32_t id : ids) {
        RoutineRecord* r = Record(id);
        if (!r) continue;
        if (nameHash && r->nameHash != *nameHash) continue;
        EndRoutine(id, false);
    }
}

}  // namespace kerb
