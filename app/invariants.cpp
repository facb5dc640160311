/*
 * Compares the world and its save with what was remembered earlier and returns one break at most.
 * The constructor takes the baseline; Check then goes through new error log lines, object
 * placements and saved values, and last holds the time scale against buttons and pause menus. A
 * break in one step ends the call there, so the steps after it keep their old baseline until a
 * later call.
 */
#include "app/invariants.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "core/game_controller.h"
#include "core/utilities.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "hud/gui_controller.h"
#include "race/paused.h"

namespace kerb::app {

namespace {

// Saved numbers that carry a check value: the verified money and the race car.
struct CheckedKey {
    const char* value;
    // The key the check value is stored under, not the check value itself.
    const std::string& check;
};
const CheckedKey kChecked[] = {{"money", Utilities::moneyVerifyField},
                               {"playerCar", Utilities::playerCarVerifyField}};
// Plain balances: never below zero through a purchase.
const char* const kBalances[] = {"money", "Money"};

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Slowed time counts too: a scale of 0.5 is paused as much as 0 is.
bool Paused(float timeScale) {
    return timeScale < 1.0f;
}

}  // namespace

Invariants::Invariants(World& world) : world_(world), logSeen_(Log::Total()) {
    for (const auto& k : kChecked)
        checked_[k.value] = Read(k.value, k.check);
    for (const char* key : kBalances)
        balances_[key] = Read(key, "");
}

// An absent number reads as 0 and an absent check as an empty string; present tells a missing key
// from a stored 0.
Invariants::Saved Invariants::Read(const std::string& key, const std::string& checkKey) const {
    SettingsStore& s = world_.store();
    Saved v;
    v.present = s.HasKey(key);
    if (v.present) v.value = s.GetInt(key, 0);
    if (!checkKey.empty() && s.HasKey(checkKey)) v.check = s.GetString(checkKey);
    return v;
}

std::optional<std::string> Invariants::Check() {
    // Error lines written since the last check.
    const auto& lines = Log::Lines();
    // Number of the oldest line still kept. With 120 lines written and 100 kept it is 20, so a
    // logSeen_ of 110 starts at index 90, and one below 20 starts at 0.
    const uint64_t first = Log::Total() - lines.size();
    for (size_t i = logSeen_ > first ? size_t(logSeen_ - first) : 0; i < lines.size(); ++i)
        if (lines[i].level == LogLevel::Error) {
            logSeen_ = Log::Total();
            return fmt::format("error log line \"{}\"", lines[i].text);
        }
    logSeen_ = Log::Total();

    std::optional<std::string> broken;
    world_.ForEachObject([&](SceneObject& o) {
        if (!broken && (!Finite(o.position()) || !Finite(o.rotation()) || !Finite(o.localScale())))
            broken = fmt::format("object \"{}\" has a placement that is not a number", o.Path());
    });
    if (broken) return broken;

    // Saved values: a balance that fell below zero, a check value that no longer matches.
    for (const char* key : kBalances) {
        Saved now = Read(key, "");
        // The new value becomes the baseline even when it is a break, so one fall is told once:
        // 100 to -50 is reported, a later rise from -50 to -20 is not.
        Saved before = std::exchange(balances_[key], now);
        if (now.present && now.value < 0 && (!before.present || now.value < before.value))
            return fmt::format("saved balance \"{}\" fell to {}", key, now.value);
    }
    for (const auto& k : kChecked) {
        Saved now = Read(k.value, k.check);
        Saved& before = checked_[k.value];
        const bool changed =
            now.present != before.present || now.value != before.value || now.check != before.check;
        // before refers into the map, so changed has to be worked out above this line.
        before = now;
        if (changed && now.present && now.check != Utilities::Md5Sum(std::to_string(now.value)))
            return fmt::format("saved check value of \"{}\" does not match its value {}", k.value,
                               now.value);
    }

    // Time stands still only while something on screen can move it on.
    const float scale = world_.timeScale();
    // A button counts only if it could be pressed now: on an active object, enabled and
    // interactable.
    bool buttonUp = false;
    world_.ForEachObject([&](SceneObject& o) {
        if (buttonUp || !o.ActiveInHierarchy()) return;
        for (auto* b : o.GetComponents<Button>())
            if (b->interactable && b->IsActiveAndEnabled()) buttonUp = true;
    });
    if (Paused(scale) && !buttonUp)
        return fmt::format("time scale {} in scene {} with no button up to resume it", scale,
                           world_.activeSceneName());

    // The pause state and the time scale agree.
    world_.ForEachObject([&](SceneObject& o) {
        // These tests run one way: an open pause while time runs is a break, stopped time with no
        // pause open is not.
        if (broken || !o.ActiveInHierarchy()) return;
        if (auto* g = o.GetComponent<GameController>(); g && g->isPause && !Paused(scale))
            broken = fmt::format("\"{}\" is paused while time runs", o.Path());
        if (auto* gui = o.GetComponent<GuiController>())
            if (SceneObject* panel = gui->pauseGui.get();
                panel && panel->ActiveInHierarchy() && !Paused(scale))
                broken = fmt::format("the pause panel \"{}\" is up while time runs", panel->Path());
        if (auto* p = o.GetComponent<kerb::Paused>(); p && p->paused && !Paused(scale))
            broken = fmt::format("the race pause menu of \"{}\" is open while time runs", o.Path());
    });
    return broken;
}

}  // namespace kerb::app
