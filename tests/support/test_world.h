#pragma once
// The shared test fixture: a headless world with a memory store, 1/60 s frames and the
// log captured.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"

namespace kerb::test {

inline constexpr float kFrame = 1.0f / 60.0f;

// A test file's own component types, known by name as the game's are (the game's own are
// registered by the test program's main). Returns true, for a namespace-scope constant.
template <class... T>
bool RegisterTypes() {
    (TypeRegistry::Get().Add<T>(), ...);
    return true;
}

class TestWorld : public ::testing::Test {
  protected:
    TestWorld();
    ~TestWorld() override;

    World world;

    SettingsStore& store() { return world.store(); }
    SceneObject* Create(std::string name, SceneObject* parent = nullptr) {
        return world.CreateObject(std::move(name), parent);
    }
    // Frames of 1/60 s of real time.
    void Frames(int n = 1);
    // Real seconds, in whole frames (rounded up).
    void Seconds(float realSeconds);

    // Puts `other` (and its rigid body) at the trigger's position and runs frames until a
    // physics step has seen it; LeaveTrigger moves it far away. When `other` is a collider
    // whose body is on an ancestor, the body's object is moved so that the car stays whole.
    void EnterTrigger(SceneObject* trigger, SceneObject* other);
    void LeaveTrigger(SceneObject* other);
    // At least three frames, and more on a slowed clock until a physics step has run.
    void RunUntilPhysicsStep();

    // Clicks the button on the object; false when it cannot be clicked.
    bool Click(SceneObject* button);
    // The key is released in the next frame, which runs.
    void ReleaseKey(std::string key);
    // A touch (finger 0) down at `from`, moving to `to` over `steps` frames, then lifted.
    void Drag(Vec2 from, Vec2 to, int steps = 4);

    // Log lines since the test began.
    bool Logged(std::string_view line) const;
    std::vector<std::string> LogTexts(LogLevel level) const;
    std::vector<std::string> Warnings() const { return LogTexts(LogLevel::Warning); }
    std::vector<std::string> Errors() const { return LogTexts(LogLevel::Error); }
};

}  // namespace kerb::test
