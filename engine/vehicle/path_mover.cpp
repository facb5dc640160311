#include "engine/vehicle/path_mover.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace kerb {

const std::vector<Vec3>& PathMover::Path() {
    if (waypoints.empty()) {
        readsValid_ = false;
        return points;
    }
    if (!WaypointsUnchanged()) ReadWaypoints();
    return path_;
}

bool PathMover::WaypointsUnchanged() const {
    if (!readsValid_ || reads_.size() != waypoints.size()) return false;
    // Waypoints are mostly siblings: once a parent's chain has been checked, a sibling
    // whose recorded parent is that same object needs only its own link checked (all links
    // were recorded in one read).
    const SceneObject* checkedParent = nullptr;
    for (size_t i = 0; i < waypoints.size(); ++i) {
        const SceneObject* o = waypoints[i].get();
        const WaypointRead& r = reads_[i];
        if (o != r.object) return false;
        if (!o) continue;
        if (r.links == 0) return false;
        const ChainLink* link = chain_.data() + r.firstLink;
        if (o->transformVersion() != link[0].version) return false;
        const SceneObject* p = o->parent();
        if (r.links == 1) {
            if (p) return false;  // the chain grew
            continue;
        }
        if (p != link[1].object) return false;
        if (p == checkedParent) continue;
        for (uint32_t k = 1; k < r.links; ++k, p = p->parent())
            if (p != link[k].object || p->transformVersion() != link[k].version) return false;
        if (p) return false;  // the chain grew
        checkedParent = link[1].object;
    }
    return true;
}

void PathMover::ReadWaypoints() {
    path_.clear();
    reads_.clear();
    chain_.clear();
    lapKnown_ = false;
    for (auto& w : waypoints) {
        SceneObject* o = w.get();
        WaypointRead r{o, uint32_t(chain_.size()), 0};
        if (o) {
            path_.push_back(o->position());  // a destroyed one drops out
            uint32_t n = 0;
            const SceneObject* p = o;
            for (; p && n < kMaxChain; p = p->parent(), ++n)
                chain_.push_back({p, p->transformVersion()});
            if (p) {
                chain_.resize(r.firstLink);  // too deep: read again each time
            } else {
                r.links = n;
            }
        }
        reads_.push_back(r);
    }
    readsValid_ = true;
}

void PathMover::Pause(float seconds) {
    paused_ = true;
    resumeAt_ = seconds > 0 && std::isfinite(seconds) ? world().time() + double(seconds) : 0.0;
}

bool PathMover::IsPaused() const {
    return paused_ && !(resumeAt_ > 0 && world().time() >= resumeAt_);
}

void PathMover::Resume() {
    paused_ = false;
    resumeAt_ = 0;
}

void PathMover::OnStart() {
    const std::vector<Vec3>& path = Path();
    if (path.size() < 2) {
        if (!warned_)
            Log::Warning(fmt::format("PathMover on \"{}\" has {} path points; it needs two to move",
                                     gameObject().Path(), path.size()));
        warned_ = true;
    }
    segment_ = 0;
    along_ = 0;
    if (!path.empty()) Place(path);
}

void PathMover::OnUpdate() {
    float dt = world().deltaTime();
    if (paused_) {
        double now = world().time();
        if (resumeAt_ <= 0 || now < resumeAt_) return;
        // Resumes mid-frame: only the time since the pause ran out counts.
        dt = float(std::min(double(dt), now - resumeAt_));
        Resume();
    }
    if (finished_) return;
    const std::vector<Vec3>& path = Path();
    if (path.size() < 2) return;
    float s = std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f;
    if (s * dt <= 0) return;
    Advance(path, s * dt);
    Place(path);
}

void PathMover::Advance(const std::vector<Vec3>& path, float distance) {
    int n = int(path.size());
    int legs = loop ? n : n - 1;
    segment_ = std::clamp(segment_, 0, legs - 1);
    if (loop) {
        // A long frame on a short loop: whole laps change nothing but the distance.
        bool cached = &path == &path_ && lapKnown_;
        float lap = cached ? lap_ : 0;
        if (!cached) {
            for (int i = 0; i < n; ++i)
                lap += glm::distance(path[size_t(i)], path[size_t((i + 1) % n)]);
            if (&path == &path_) {
                lap_ = lap;
                lapKnown_ = true;
            }
        }
        if (lap <= 1e-6f) return;
        if (distance > lap) {
            float laps = std::floor(distance / lap);
            travelled_ += laps * lap;
            distance -= laps * lap;
        }
    }
    for (int guard = 0; distance > 0 && guard <= 2 * n + 2; ++guard) {
        const Vec3& a = path[size_t(segment_)];
        const Vec3& b = path[size_t((segment_ + 1) % n)];
        float len = glm::distance(a, b);
        float left = len - along_;
        if (distance < left) {
            along_ += distance;
            travelled_ += distance;
            return;
        }
        distance -= std::max(left, 0.0f);
        travelled_ += std::max(left, 0.0f);
        along_ = 0;
        if (++segment_ >= legs) {
            if (!loop) {
                segment_ = legs - 1;
                along_ = len;
                finished_ = true;
                return;
            }
            segment_ = 0;
        }
    }
}

void PathMover::Place(const std::vector<Vec3>& path) {
    int n = int(path.size());
    SceneObject& o = gameObject();
    if (n == 1) {
        o.SetPosition(path[0]);
        return;
    }
    int legs = loop ? n : n - 1;
    int seg = std::clamp(segment_, 0, legs - 1);
    const Vec3& a = path[size_t(seg)];
    const Vec3& b = path[size_t((seg + 1) % n)];
    Vec3 d = b - a;
    float len = glm::length(d);
    float t = len > 1e-6f ? std::clamp(along_ / len, 0.0f, 1.0f) : 0.0f;
    Vec3 target = a + d * t;
    const SceneObject* parent = o.parent();
    bool framed = parent && ParentFrameCurrent(parent);
    if (framed) {
        // What SetPosition does, with the parent's placement already at hand.
        Vec3 local = parentInverse_ * (target - parentPosition_);
        Vec3 s = parentScale_;
        o.SetLocalPosition({s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0,
                            s.z != 0 ? local.z / s.z : 0});
    } else {
        o.SetPosition(target);
    }
    if (orientToPath && len > 1e-6f) {
        // The same leg faces the same way: compared bit for bit, so the result is exact.
        if (!facingKnown_ || std::memcmp(&a, &facedFrom_, sizeof a) != 0 ||
            std::memcmp(&b, &facedTo_, sizeof b) != 0) {
            facing_ = LookRotation(d / len);
            facedFrom_ = a;
            facedTo_ = b;
            facingKnown_ = true;
        }
        if (framed)
            o.SetLocalRotation(parentInverse_ * facing_);  // what SetRotation does
        else
            o.SetRotation(facing_);
    }
}

bool PathMover::ParentFrameCurrent(const SceneObject* parent) {
    bool same = !parentChain_.empty();
    size_t k = 0;
    for (const SceneObject* p = parent; same && p; p = p->parent(), ++k)
        same = k < parentChain_.size() && parentChain_[k].object == p &&
               parentChain_[k].version == p->transformVersion();
    if (same && k == parentChain_.size()) return true;
    parentChain_.clear();
    for (const SceneObject* p = parent; p; p = p->parent()) {
        if (parentChain_.size() == kMaxChain) {
            parentChain_.clear();  // too deep to keep: the object's own setters do it
            return false;
        }
        parentChain_.push_back({p, p->transformVersion()});
    }
    parentPosition_ = parent->position();
    parentScale_ = parent->lossyScale();
    parentInverse_ = glm::inverse(parent->rotation());
    return true;
}

KERB_REGISTER_TYPE(PathMover) {
    type.Field("waypoints", &PathMover::waypoints)
        .Field("points", &PathMover::points)
        .Field("speed", &PathMover::speed)
        .Field("loop", &PathMover::loop)
        .Field("orientToPath", &PathMover::orientToPath)
        .Op("SetSpeed", &PathMover::SetSpeed)
        .Op("GetSpeed", &PathMover::GetSpeed)
        .Op("Pause", &PathMover::Pause)
        .Op("Resume", &PathMover::Resume)
        .Op("IsPaused", &PathMover::IsPaused)
        .Op("IsFinished", &PathMover::IsFinished);
}

}  // namespace kerb
