#pragma once
// A game in a hidden SDL window with an OpenGL 3.3 core context, for the desktop tests.
// Without a display (or without GL 3.3) the tests skip; CI runs them under Xvfb.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "desktop/hud_renderer.h"

namespace kerb::desktop::test {

// Every type of the game, registered once per test program (the game itself does this in
// its main).
void RegisterGameTypesOnce();

class DesktopTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 1280, kHeight = 720;

    void SetUp() override;
    void TearDown() override;
    // Starts the game on a memory save at that scene.
    void StartGame(const std::string& scene);
    void Frames(int n);
    // Draws the HUD over a plain background, with the focus outline round `focus` when
    // given, and reads the picture back (RGBA, top row first).
    std::vector<uint8_t> Draw(const UiRect* focus = nullptr);
    // Writes the last picture under the build folder, for a person to look at.
    void SavePng(const std::string& name);
    // The mean colour of a canvas-pixel box of the last picture.
    Color Mean(UiRect canvasBox) const;
    World& world() { return game_->world(); }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<HudRenderer> hud_;
    std::unique_ptr<app::Game> game_;
    std::vector<uint8_t> pixels_;
};

}  // namespace kerb::desktop::test
