/*
 * Carries an object along a list of points by keeping a leg number and a distance along that leg.
 * Each frame settles any pause, fetches the current points, lets Advance spend the frame's
 * distance leg by leg, and then has Place turn the result into a position and facing. Place also
 * keeps the last leg's length and facing, which Advance reuses while the leg's ends are unchanged.
 * The points are fetched anew each frame because waypoints can move or vanish.
 */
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

namespace {
const Quat kUnturned{1, 0, 0, 0};
}  // namespace

PathPoints PathMover::Path() {
    if (waypoints.empty()) return {points.data(), int(points.size()), 0};
    // A change of any point makes the lap length stale.
    if (waypointPath_.Follow(world(), waypoints)) lapKnown_ = false;
    return waypointPath_.points();
}

void PathMover::Pause(float seconds) {
    paused_ = true;
    // Zero, negative or non-finite seconds store 0, which means no automatic resume. A second call
    // replaces the first one's end time.
    resumeAt_ = seconds > 0 && std::isfinite(seconds) ? world().time() + double(seconds) : 0.0;
}

bool PathMover::IsPaused() const {
    // Only reads the clock; paused_ itself stays set until the next OnUpdate or Resume.
    return paused_ && !(resumeAt_ > 0 && world().time() >= resumeAt_);
}

void PathMover::Resume() {
    paused_ = false;
    resumeAt_ = 0;
}

void PathMover::OnStart() {
    PathPoints path = Path();
    if (path.size() < 2) {
        if (!warned_)
            Log::Warning(fmt::format("PathMover on \"{}\" has {} path points; it needs two to move",
                                     gameObject().Path(), path.size()));
        warned_ = true;
    }
    segment_ = 0;
    along_ = 0;
    if (path.size() > 0) Place(path);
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
    PathPoints path = Path();
    if (path.size() < 2) return;
    float s = std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f;
    if (s * dt <= 0) return;
    Advance(path, s * dt);
    Place(path);
}

void PathMover::Advance(PathPoints path, float distance) {
    int n = path.size();
    // Four points make four legs when looped, three when open.
    int legs = loop ? n : n - 1;
    // Destroyed waypoints shorten the path, so the kept leg number may lie past its end.
    segment_ = std::clamp(segment_, 0, legs - 1);
    if (loop) {
        // A long frame on a short loop: whole laps change nothing but the distance.
        // Fixed points can change unseen, so only the waypoints' lap is kept.
        bool kept = !waypoints.empty();
        bool cached = kept && lapKnown_;
        float lap = cached ? lap_ : path.LoopLength();
        if (!cached) {
            if (kept) {
                lap_ = lap;
                lapKnown_ = true;
            }
        }
        // All points coincide: there is nowhere to go, and the division below needs a lap above
        // zero.
        if (lap <= 1e-6f) return;
        if (distance > lap) {
            // A distance of 25 on a lap of 10 books 20 as travelled and leaves 5 to walk.
            float laps = std::floor(distance / lap);
            travelled_ += laps * lap;
            distance -= laps * lap;
        }
    }
    // The guard bounds the walk by the number of points, so legs of no length cannot keep it going
    // for ever.
    for (int guard = 0; distance > 0 && guard <= 2 * n + 2; ++guard) {
        const Vec3& a = path[segment_];
        const Vec3& b = path[segment_ + 1 < n ? segment_ + 1 : 0];
        float len = OnKeptLeg(a, b) ? legLength_ : glm::distance(a, b);
        // Negative when a waypoint moved closer and the leg is now shorter than the distance
        // already covered; the clamps below then count nothing for it.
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
                // Stands at the very end of the last leg, so Place puts the object exactly on the
                // last point.
                along_ = len;
                finished_ = true;
                return;
            }
            segment_ = 0;
        }
    }
}

bool PathMover::OnKeptLeg(const Vec3& a, const Vec3& b) const {
    return legKnown_ && std::memcmp(&a, &legFrom_, sizeof a) == 0 &&
           std::memcmp(&b, &legTo_, sizeof b) == 0;
}

void PathMover::Place(PathPoints path) {
    int n = path.size();
    SceneObject& o = gameObject();
    if (n == 1) {
        o.SetPosition(path[0]);
        return;
    }
    int legs = loop ? n : n - 1;
    int seg = std::clamp(segment_, 0, legs - 1);
    const Vec3& a = path[seg];
    const Vec3& b = path[seg + 1 < n ? seg + 1 : 0];
    if (!OnKeptLeg(a, b)) {
        legFrom_ = a;
        legTo_ = b;
        legLength_ = glm::distance(a, b);
        legKnown_ = true;
        // The facing belonged to the old leg; it is worked out again below only if the object is
        // to be turned.
        facingKnown_ = false;
    }
    const float len = legLength_;
    Vec3 d = b - a;
    float t = len > 1e-6f ? std::clamp(along_ / len, 0.0f, 1.0f) : 0.0f;
    Vec3 target = a + d * t;
    // A leg of almost no length has no direction to face, and d / len would divide by about zero,
    // so the object keeps its turn.
    if (!(orientToPath && len > 1e-6f)) {
        o.SetPosition(target);
        return;
    }
    if (!facingKnown_) {
        facing_ = LookRotation(d / len);
        facingKnown_ = true;
        turnPlaced_ = false;
    }
    // The same parent's turn and facing give the same local turn, bit for bit: writing it
    // again would only normalise it again, here and in the world turn below.
    const SceneObject* up = o.parent();
    const Quat above = up ? up->rotation() : kUnturned;
    const bool unturned = std::memcmp(&above, &kUnturned, sizeof above) == 0;
    if (turnPlaced_ && unturned && uint32_t(o.transformVersion()) == placedVersion_)
        o.SetPosition(target);
    else
        o.SetPositionAndRotation(target, facing_);
    turnPlaced_ = unturned;
    // Read after the write above, so the mover's own change does not count as someone else's next
    // frame.
    placedVersion_ = uint32_t(o.transformVersion());
}

}  // namespace kerb
