#include "engine/core/scene_object.h"

#include <fmt/format.h>

#include <mutex>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kerb {

SceneObject::SceneObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

const std::string& SceneObject::InternTag(std::string_view tag) {
    // Never destroyed: objects may outlive static teardown. Node-based, so the copies
    // never move. Tools and tests may make objects on several threads.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static auto* tags = new std::unordered_set<std::string, Hash, std::equal_to<>>;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto it = tags->find(tag);
    if (it == tags->end()) it = tags->emplace(tag).first;
    return *it;
}

std::string SceneObject::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on || destroyed_) return;
    activeSelf_ = on;
    if (world_->HasObservers()) world_->Trace(on ? "on" : "off", Path());
    world_->RefreshActive(this);
}

void SceneObject::SurviveSceneLoads() {
    // Only whole trees move between scenes.
    root()->survives_ = true;
}

void SceneObject::WatchPlacement(MovedFor cache) {
    watched_ |= cache;
    FollowFromAbove();
    RefreshPosition();
}

void SceneObject::FollowFromAbove() {
    for (SceneObject* o = this; o->parent_; o = o->parent_) {
        o->parent_->MarkFollower(o);
        if (o->parent_->watchedBelow_) break;  // and so is everything above it
        o->parent_->watchedBelow_ = true;
    }
}

void SceneObject::MarkFollower(const SceneObject* child) {
    for (size_t i = 0; i < children_.size() && i < 8; ++i)
        if (children_[i] == child) followers_ |= uint8_t(1u << i);
}

void SceneObject::CountFollowers() {
    followers_ = 0;
    for (size_t i = 0; i < children_.size() && i < 8; ++i)
        if (children_[i]->watched_ || children_[i]->watchedBelow_) followers_ |= uint8_t(1u << i);
}

void SceneObject::NoteReshaped() {
    // A wheel on its suspension is reshaped several times a frame.
    if (reshapeListed_) return;
    reshapeListed_ = true;
    world_->NoteReshaped(slot_, gen_);
}

void SceneObject::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Reshaped();
    Touch(false);
}
void SceneObject::SetLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    // A turn keeps what hangs below as near, unless it is no number.
    if (reshapeWatched_ && !std::isfinite(glm::dot(localRotation_, localRotation_))) NoteReshaped();
    if (!worldStale_ && children_.empty()) {
        // A fresh leaf turning (a wheel, a spinner) keeps its world position.
        ++transformVersion_;
        turnStale_ = true;
        NoteMoved();
        return;
    }
    Touch();
}
void SceneObject::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Reshaped();
    Touch();
}

void SceneObject::RecordMoved(uint8_t caches) {
    world_->RecordMoved(slot_, gen_, caches);
}

void SceneObject::RefreshPosition() const {
    if (!worldStale_) return;
    if (parent_) {
        parent_->RefreshWorld();
        worldPosition_ = parent_->worldPosition_ +
                         parent_->worldRotation_ * (parent_->worldScale_ * localPosition_);
        if (!watched_ && !watchedBelow_) parent_->loneFresh_ = true;
    } else {
        worldPosition_ = localPosition_;
    }
    worldStale_ = false;
    turnStale_ = true;
}

void SceneObject::Follow(bool turned) {
    // A car sliding along a straight road keeps its turn: its normalising is most of a move.
    const bool keepTurn = !turned && !turnStale_;
    worldStale_ = true;  // what RefreshPosition recomputes
    RefreshPosition();
    if (keepTurn)
        turnStale_ = false;
    else if (!children_.empty())  // a leaf's turn waits for a reader, as before
        RefreshTurn();
    NoteMoved();
    const bool lone = loneFresh_;
    loneFresh_ = false;
    for (size_t i = 0; i < children_.size(); ++i) {
        SceneObject* c = children_[i];
        if (i < 8 && !(followers_ >> i & 1)) {
            // Left stale by the last move, unless read since: not worth a look otherwise.
            if (lone && !c->worldStale_) c->MarkWorldStale();
            continue;
        }
        if (c->worldStale_) continue;
        // What nothing watches, there or below, waits for a reader, if one comes.
        if (!c->watched_ && !c->watchedBelow_)
            c->MarkWorldStale();
        else
            c->Follow(turned);
    }
}

void SceneObject::RefreshTurn() const {
    RefreshPosition();
    if (!turnStale_) return;
    // The parent is fresh: its going stale would have made this one stale too.
    if (parent_) {
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    turnStale_ = false;
}

void SceneObject::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void SceneObject::SetRotation(Quat q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void SceneObject::SetPositionAndRotation(Vec3 p, Quat q) {
    // The sums of SetPosition and SetRotation, the parent read once.
    if (parent_) {
        parent_->RefreshWorld();
        const Quat back = glm::inverse(parent_->worldRotation_);
        localPosition_ = parent_->ToLocal(p, back);
        q = back * q;
    } else {
        localPosition_ = p;
    }
    localRotation_ = glm::normalize(q);
    Reshaped();  // the rotation's numbers too: the position changed anyway
    Touch();
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    return position() + rotation() * (lossyScale() * local);
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    RefreshWorld();
    return ToLocal(world, glm::inverse(worldRotation_));
}

Vec3 SceneObject::ToLocal(Vec3 world, Quat inverseTurn) const {
    const Vec3 s = worldScale_;
    const Vec3 d = inverseTurn * (world - worldPosition_);
    // A division by one gives the same bits: most objects are not scaled, and a car placed
    // every frame would pay three divisions for nothing.
    auto back = [](float v, float by) { return by == 1 ? v : by != 0 ? v / by : 0; };
    return {back(d.x, s.x), back(d.y, s.y), back(d.z, s.z)};
}

void SceneObject::Rotate(Vec3 degrees, bool worldSpace) {
    Quat q = Euler(degrees);
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

void SceneObject::Translate(Vec3 delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void SceneObject::LookAt(Vec3 target, Vec3 up) {
    SetRotation(LookRotation(target - position(), up));
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_ || destroyed_) return;
    if (parent && parent->IsChildOf(this)) {
        Log::Error(fmt::format("Cannot put \"{}\" under its own descendant \"{}\"", Path(),
                               parent->Path()));
        return;
    }
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    world_->Reparent(this, parent);
    if (keepWorld) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    Touch();
    world_->RefreshActive(this);
}

SceneObject* SceneObject::GetChild(int i) const {
    return i >= 0 && i < int(children_.size()) ? children_[i] : nullptr;
}

int SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) return int(i);
    return -1;
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto* ch : cur->children_)
            if (!ch->destroyed_ && ch->name_ == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    auto c = type.Create();
    if (!c) return nullptr;
    return Attach(std::move(c), type);
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->destroyed_ && type.IsA(c.get(), *c->type_)) return c.get();
    return nullptr;
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->type_ = &type;
    world_->AssignSlot(raw);
    components_.push_back(std::move(c));
    if (activeInHierarchy_) world_->ActivateComponent(raw);
    return raw;
}

bool SceneObject::SendMessage(Name name, const Value& arg, Receiver receiver) {
    bool any = false;
    if (activeInHierarchy_ && !destroyed_) {
        // By index: a receiver may add components to this object. A receiver may also free
        // it at once (a scene loaded now): then stop, touching nothing of it.
        World* world = world_;
        const uint32_t slot = slot_, gen = gen_;
        const uint64_t destroyed = world->objectsDestroyed_;
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->destroyed_) continue;
            const OpInfo* op = c->type_->FindOp(name.hash);
            if (!op) continue;
            any = true;
            if (op->run0 && arg.IsNone())
                op->run0(*op, *c);  // what CallOp would do, one call less
            else
                c->CallOp(*op, name, arg, nullptr);
            if (world->objectsDestroyed_ != destroyed && world->ResolveObject(slot, gen) != this)
                return true;
        }
    }
    if (!any && receiver == Receiver::Required) NoReceiver(name);
    return any;
}

void SceneObject::NoReceiver(Name name) const {
    Log::Error(fmt::format("SendMessage {} has no receiver on object \"{}\"", name.text, Path()));
}

}  // namespace kerb
