#include "frontend/screen_fader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

namespace {
// The fade works on 8-bit channels, as the logo's colours are authored.
float Lerp8(float current, float target, float t) {
    float a = std::round(std::clamp(current, 0.0f, 1.0f) * 255.0f);
    float b = std::round(std::clamp(target, 0.0f, 1.0f) * 255.0f);
    return std::round(a + (b - a) * t) / 255.0f;
}
}  // namespace

void ScreenFader::OnCreate() {
    image = gameObject().GetComponent<Image>();
    if (!image)
        Log::Warning(
            fmt::format("ScreenFader on \"{}\" has no Image to fade", gameObject().Path()));
    color_ = colorWhite;
    if (image) image->color = colorWhite;
    Invoke("ShowLogo", showLogoDelay);
}

void ScreenFader::ShowLogo() {
    up = false;
}

void ScreenFader::OnUpdate() {
    // t follows the time since the game started, so a late logo scene snaps at once.
    float t = std::min(1.0f, fadeSpeed * float(world().time()));
    const Color& target = up ? colorBlack : colorWhite;
    Color current = image ? image->color : color_;
    color_ = {Lerp8(current.r, target.r, t), Lerp8(current.g, target.g, t),
              Lerp8(current.b, target.b, t), Lerp8(current.a, target.a, t)};
    if (image) image->color = color_;
    if (!up && color_.a <= 0.01f && !nextLevelName.empty()) world().LoadScene(nextLevelName);
}

}  // namespace kerb
