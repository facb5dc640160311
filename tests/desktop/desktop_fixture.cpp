/*
 * Gives tests a hidden window with an OpenGL context and reads the drawn HUD back as pixels. SetUp
 * makes the window, context and renderer but no game, so StartGame has to come before Frames or
 * Draw, which both use its world. Draw fills pixels_, and SavePng and Mean work on that last
 * picture, so they need a Draw first.
 */
#include "tests/desktop/desktop_fixture.h"

#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "app/game_types.h"
#include "app/runner.h"
#include "engine/core/type_registry.h"

namespace kerb::desktop::test {

void RegisterGameTypesOnce() {
    // A local static is initialised once per process, so each fixture can call this and the types
    // are still registered a single time.
    static const bool done = [] {
        app::RegisterGameTypes(TypeRegistry::Get());
        return true;
    }();
    (void)done;
}

void DesktopTest::SetUp() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ =
        SDL_CreateWindow("kerb test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) GTEST_SKIP() << SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) GTEST_SKIP() << "no OpenGL 3.3: " << SDL_GetError();
    hud_ = std::make_unique<HudRenderer>();
    std::string error;
    ASSERT_TRUE(hud_->Init(error)) << error;
}

void DesktopTest::TearDown() {
    game_.reset();
    // Goes before the context, so the renderer can still release its GL objects.
    hud_.reset();
    // TearDown also runs after a skipped SetUp, which may have left the context or the window
    // null.
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    // The video subsystem stays up to the end of the program: quitting it unloads the GL
    // driver, whose own lasting allocations would then be reported without a name.
}

void DesktopTest::StartGame(const std::string& scene) {
    RegisterGameTypesOnce();
    app::GameOptions o;
    o.memory = true;
    game_ = std::make_unique<app::Game>(o);
    ASSERT_TRUE(game_->Setup());
    ASSERT_TRUE(game_->Start(scene));
}

void DesktopTest::Frames(int n) {
    for (int i = 0; i < n; ++i)
        world().Step(app::kFrameSeconds);
}

std::vector<uint8_t> DesktopTest::Draw(const UiRect* focus) {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.25f, 0.3f, 0.35f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_->Draw(world(), Vec2(kWidth, kHeight));
    if (focus) hud_->DrawFocus(*focus, Vec2(kWidth, kHeight));
    pixels_.assign(size_t(kWidth) * kHeight * 4, 0);
    // A row is 1280 * 4 = 5120 bytes, a multiple of GL's default 4-byte row alignment, so the rows
    // arrive without padding.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    // GL reads bottom row first; pictures are written top row first.
    for (int y = 0; y < kHeight / 2; ++y)
        std::swap_ranges(pixels_.begin() + ptrdiff_t(y) * kWidth * 4,
                         pixels_.begin() + ptrdiff_t(y + 1) * kWidth * 4,
                         pixels_.begin() + ptrdiff_t(kHeight - 1 - y) * kWidth * 4);
    return pixels_;
}

void DesktopTest::SavePng(const std::string& name) {
    stbi_write_png(name.c_str(), kWidth, kHeight, 4, pixels_.data(), kWidth * 4);
}

Color DesktopTest::Mean(UiRect box) const {
    // The canvas is the window here (720 high), y up.
    double sum[4] = {0, 0, 0, 0};
    int n = 0;
    for (int y = std::max(0, int(box.min.y)); y < std::min(kHeight, int(box.max.y)); ++y)
        for (int x = std::max(0, int(box.min.x)); x < std::min(kWidth, int(box.max.x)); ++x) {
            // Turns y up into rows from the top: y = 0 reads row 719, the last one.
            const uint8_t* p = &pixels_[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
            for (int c = 0; c < 4; ++c)
                sum[c] += p[c];
            ++n;
        }
    // A box that is empty or wholly outside the picture covers no pixels; this avoids dividing by
    // zero.
    if (!n) return {};
    return {float(sum[0] / n / 255), float(sum[1] / n / 255), float(sum[2] / n / 255),
            float(sum[3] / n / 255)};
}

}  // namespace kerb::desktop::test
