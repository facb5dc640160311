#pragma once
// Moves its object along a path of points at a given speed, facing the way it goes.
// It can be paused for a time (resuming by itself when that time has passed in game time),
// resumed, and given a new speed.
//
// The object is put on the first point before its first frame and then travels the legs in
// order; a `loop` path runs from the last point back to the first for ever, an open one
// stops on its last point. Waypoint objects are read where they are once a frame, by the
// first of the movers following them to move (a point moved later in that frame is followed
// from the next).
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/vehicle/shared_path.h"

namespace kerb {

class PathMover : public Component {
  public:
    std::vector<ObjectRef> waypoints;  // the path, in order; closed when `loop`
    std::vector<Vec3> points;          // or fixed world points
    float speed = 5.0f;                // units per game second
    bool loop = true;
    bool orientToPath = true;

    void SetSpeed(float s) { speed = s; }
    float GetSpeed() const { return speed; }
    // seconds > 0: resumes by itself after that much game time; 0: until Resume().
    void Pause(float seconds);
    void Resume();
    // A timed pause reads as over from the moment its time has passed.
    bool IsPaused() const;
    float distanceTravelled() const { return travelled_; }
    // An open path whose last point has been reached.
    bool IsFinished() const { return finished_; }
    int currentSegment() const { return segment_; }

    void OnStart() override;
    void OnUpdate() override;

  private:
    PathPoints Path();
    void Advance(PathPoints path, float distance);
    void Place(PathPoints path);
    // Whether a to b is the kept leg, compared bit for bit so that what is kept of it is
    // exactly what would be computed again.
    bool OnKeptLeg(const Vec3& a, const Vec3& b) const;

    SharedPathHold waypointPath_;
    bool lapKnown_ = false;  // lap_ is the length of the waypoints' path as a loop
    float lap_ = 0;
    // The last leg placed on, by its two ends' bits, with its length and facing: a car
    // stays on one leg for many frames.
    Vec3 legFrom_{0}, legTo_{0};
    float legLength_ = 0;
    bool legKnown_ = false;
    Quat facing_{1, 0, 0, 0};
    bool facingKnown_ = false;
    bool paused_ = false;
    // The object's local turn is facing_'s, written under an unturned parent at the place
    // that left its transformVersion at placedVersion_: while both hold, a move on the same
    // leg writes only the position.
    bool turnPlaced_ = false;
    uint32_t placedVersion_ = 0;
    double resumeAt_ = 0;  // game time; 0: no automatic resume
    int segment_ = 0;      // heading from point segment_ to segment_ + 1
    float along_ = 0;      // distance along the current segment
    float travelled_ = 0;
    bool finished_ = false;
    bool warned_ = false;  // a path too short to follow is reported once

    KERB_DECLARE(PathMover, KERB_FIELDS(waypoints, points, speed, loop, orientToPath),
                 KERB_OPS(SetSpeed, GetSpeed, Pause, Resume, IsPaused, IsFinished))
};

}  // namespace kerb
