/*
 * Drives a World from tests one fixed frame at a time, turning a wait, a trigger entry or a touch
 * stroke into moved objects, queued input and stepped frames. Time passes here through Frames, so
 * input is queued before the frame that is to read it. The constructor empties the shared log, so
 * the log queries start from nothing in each test.
 */
#include "tests/support/test_world.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"

namespace kerb::test {

TestWorld::TestWorld() {
    Log::SetEcho(false);
    Log::Clear();
}

TestWorld::~TestWorld() {
    Log::SetEcho(true);
}

void TestWorld::Frames(int n) {
    for (int i = 0; i < n; ++i)
        world.Step(kFrame);
}

void TestWorld::Seconds(float realSeconds) {
    // The small subtraction absorbs float error: 0.5 s could divide to a hair over 30 and round up
    // to 31 frames.
    Frames(int(std::ceil(realSeconds / kFrame - 1e-4f)));
}

namespace {
// Moves `o` by `delta`, carrying its rigid body's object along when the body sits above it
// (a car's collider child moves with the car).
void MoveWithBody(SceneObject* o, Vec3 delta) {
    SceneObject* mover = o;
    if (auto* c = o->GetComponent<Collider>())
        if (Rigidbody* b = c->attachedRigidbody()) mover = &b->gameObject();
    // With the body at x 0, its collider at 2 and a goal of 10, both move by 8 and the collider
    // lands on the goal.
    mover->SetPosition(mover->position() + delta);
}
}  // namespace

void TestWorld::RunUntilPhysicsStep() {
    // Read before the first three frames, so a step taken in them already counts and the second
    // loop ends at once.
    uint64_t before = world.physics().stepCount();
    for (int i = 0; i < 3; ++i)
        Frames(1);
    // A slowed clock needs more frames for a step; a paused or frozen one never takes one.
    for (int i = 0; i < 30 && world.physics().stepCount() == before && world.timeScale() >= 0.05f;
         ++i)
        Frames(1);
}

void TestWorld::EnterTrigger(SceneObject* trigger, SceneObject* other) {
    MoveWithBody(other, trigger->position() - other->position());
    RunUntilPhysicsStep();
}

void TestWorld::LeaveTrigger(SceneObject* other) {
    MoveWithBody(other, Vec3(100000.0f, 0, 0));
    RunUntilPhysicsStep();
}

bool TestWorld::Click(SceneObject* button) {
    auto* b = button ? button->GetComponent<Button>() : nullptr;
    return b && b->Click();
}

void TestWorld::ReleaseKey(std::string key) {
    world.input().QueueKeyRelease(std::move(key));
    Frames(1);
}

void TestWorld::Drag(Vec2 from, Vec2 to, int steps) {
    auto& in = world.input();
    in.QueueTouches({Touch{0, TouchPhase::Began, from, Vec2(0)}});
    Frames(1);
    Vec2 prev = from;
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps from 0 to 100 the moves are 25, 50, 75 and 100, so the lift has no distance
        // left to report.
        Vec2 p = from + (to - from) * (float(i) / float(steps));
        in.QueueTouches({Touch{0, TouchPhase::Moved, p, p - prev}});
        Frames(1);
        prev = p;
    }
    in.QueueTouches({Touch{0, TouchPhase::Ended, to, Vec2(0)}});
    Frames(1);
}

bool TestWorld::Logged(std::string_view line) const {
    for (auto& l : Log::Lines())
        if (l.text == line) return true;
    return false;
}

std::vector<std::string> TestWorld::LogTexts(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& l : Log::Lines())
        if (l.level == level) out.push_back(l.text);
    return out;
}

}  // namespace kerb::test
