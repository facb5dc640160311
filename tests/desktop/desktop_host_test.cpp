// The window through what a desktop does to it: minimised and restored, shrunk to a pixel.
// The logic keeps its 1/60 s frame throughout and the picture comes back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"
#include "app/runner.h"
#include "desktop/desktop_host.h"
#include "desktop/window_io.h"
#include "engine/core/world.h"
#include "tests/desktop/desktop_fixture.h"

namespace kerb::desktop {
namespace {

namespace fs = std::filesystem;

class DesktopHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "no display (run under xvfb-run, as scripts/test.sh does)";
        WindowOptions o;
        o.width = 320;
        o.height = 180;
        o.hidden = true;
        std::string error;
        host_ = DesktopHost::Open(o, &error);
        ASSERT_TRUE(host_) << error;
        test::RegisterGameTypesOnce();
        app::GameOptions g;
        g.memory = true;
        game_ = std::make_unique<app::Game>(g);
        ASSERT_TRUE(game_->Setup());
        ASSERT_TRUE(game_->Start("City"));
        io_ = WindowIo::Attach(*host_, world(), {}, &error);
        ASSERT_TRUE(io_) << error;
        shot_ = (fs::temp_directory_path() / ("kerb-host-" + std::to_string(::getpid()) + ".png"))
                    .string();
    }
    void TearDown() override {
        if (host_) host_->NotifyClosed();  // before the hooks' owner goes, as the game does
        io_.reset();
        game_.reset();
        host_.reset();
        std::error_code ec;
        fs::remove(shot_, ec);
    }
    World& world() { return game_->world(); }

    void Push(uint8_t event, int w = 0, int h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(host_->window().handle());
        e.window.event = event;
        e.window.data1 = w;
        e.window.data2 = h;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Frames as the window loop runs them: events, one logic frame, the picture.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            host_->PollEvents();
            io_->BeforeFrame();
            world().Step(app::kFrameSeconds);
            io_->AfterFrame();
            EXPECT_TRUE(host_->DrawFrame(world()));
        }
    }
    // The picture's size, or 0 x 0 when there is none; `lit`: some pixel is not black.
    bool Shot(int& w, int& h, bool& lit) {
        std::string error;
        w = h = 0;
        lit = false;
        if (!host_->DrawFrame(world(), shot_, &error)) return false;
        int channels;
        unsigned char* px = stbi_load(shot_.c_str(), &w, &h, &channels, 3);
        if (!px) return false;
        for (int i = 0; i < w * h * 3 && !lit; ++i)
            lit = px[i] > 8;
        stbi_image_free(px);
        return true;
    }

    std::unique_ptr<DesktopHost> host_;
    std::unique_ptr<app::Game> game_;
    std::unique_ptr<WindowIo> io_;
    std::string shot_;
};

TEST_F(DesktopHostTest, MinimisedWindowKeepsTheFrameAndThePictureComesBack) {
    Frames(5);
    int w, h;
    bool lit;
    ASSERT_TRUE(Shot(w, h, lit));
    EXPECT_TRUE(lit);

    Push(SDL_WINDOWEVENT_MINIMIZED);
    Frames(1);
    EXPECT_TRUE(host_->hidden());
    double before = world().time();
    Frames(60);
    EXPECT_NEAR(world().time() - before, 1.0, 1e-6) << "a second of logic while minimised";
    EXPECT_FLOAT_EQ(world().deltaTime(), float(app::kFrameSeconds));
    std::string error;
    EXPECT_FALSE(host_->DrawFrame(world(), shot_, &error));
    EXPECT_NE(error.find("the window has no picture"), std::string::npos) << error;

    Push(SDL_WINDOWEVENT_RESTORED);
    Frames(1);
    EXPECT_FALSE(host_->hidden());
    ASSERT_TRUE(Shot(w, h, lit));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    EXPECT_TRUE(lit) << "the picture is back";
}

TEST_F(DesktopHostTest, WindowShrunkToOnePixelOrToNoneKeepsPlaying) {
    Frames(5);
    SDL_SetWindowSize(host_->window().handle(), 1, 1);
    Push(SDL_WINDOWEVENT_SIZE_CHANGED, 1, 1);
    Frames(3);
    // A size of nothing (told by some desktops while a window is being shrunk) and clicks
    // at its edge: the pointer's canvas point stays a number.
    Push(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&e);
    }
    Frames(3);
    int w, h;
    bool lit;
    ASSERT_TRUE(Shot(w, h, lit));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    for (const Touch& t : world().input().touches())
        EXPECT_TRUE(std::isfinite(t.position.x) && std::isfinite(t.position.y));

    SDL_SetWindowSize(host_->window().handle(), 320, 180);
    Push(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 180);
    Frames(2);
    ASSERT_TRUE(Shot(w, h, lit));
    EXPECT_EQ(w, 320);
    EXPECT_TRUE(lit);
}

}  // namespace
}  // namespace kerb::desktop
