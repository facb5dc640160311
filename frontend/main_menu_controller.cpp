/*
 * Turns button presses into scene loads or opened web pages. The scene buttons share Load, which
 * refuses an empty name, while the link buttons go straight to the platform. RateLink builds the
 * store address from the running application's identifier.
 */
#include "frontend/main_menu_controller.h"

#include <fmt/format.h>

#include <cctype>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace kerb {

namespace {
constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=";

// A package name needs no escaping; anything else must not change the link's shape.
std::string QueryEscaped(const std::string& s) {
    // The loop variable is unsigned because isalnum is undefined for negative values, which plain
    // char can give for bytes above 127. Other bytes become a percent sign and two hex digits, so
    // "a b" turns into "a%20b".
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-')
            out += char(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}
}  // namespace

// The field argument serves only the warning, where it tells the scene's maker which setting to
// fill in.
void MainMenuController::Load(const std::string& scene, const char* field) {
    // An empty name would silently cancel any load already asked for.
    if (scene.empty()) {
        Log::Warning(fmt::format("MainMenuController on \"{}\": {} not set, no scene loaded",
                                 gameObject().Path(), field));
        return;
    }
    world().LoadScene(scene);
}

void MainMenuController::OnBtnPlay() {
    Load(playLevel, "playLevel");
}

void MainMenuController::OnBtnFreeRide() {
    Load(freeRideLevel, "freeRideLevel");
}

void MainMenuController::OnBtnGarage() {
    // The loading elements replace the menu before the load is requested; empty references in
    // either list are skipped.
    for (auto& o : menuGuiElements)
        if (o) o->SetActive(false);
    for (auto& o : loadingGuiElements)
        if (o) o->SetActive(true);
    Load(garageLevel, "garageLevel");
}

void MainMenuController::OnBtnMore() {
    world().platform().OpenURL(googleAcc);
}

std::string MainMenuController::RateLink() const {
    return kStorePage + QueryEscaped(world().platform().applicationIdentifier);
}

void MainMenuController::OnBtnRate() {
    world().platform().OpenURL(RateLink());
}

void MainMenuController::OnBtnVk() {
    if (vkLink.empty()) {
        Log::Warning("VK Link not defined");
        return;
    }
    world().platform().OpenURL(vkLink);
}

void MainMenuController::OnBtnFb() {
    if (fbLink.empty()) {
        Log::Warning("FB Link not defined");
        return;
    }
    world().platform().OpenURL(fbLink);
}

}  // namespace kerb
