// Getting the shaders ready between frames: it runs out, leaves the picture alone and
// leaves no GL error behind.
#include "desktop/gl_renderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/desktop/desktop_fixture.h"

namespace kerb::desktop::test {
namespace {

// Fills the framebuffer with a known colour, runs the shader warm-up one step at a time until it
// has no more to do, then compares every pixel byte with a copy taken before.
std::vector<uint8_t> ReadPicture(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST_F(DesktopTest, ShaderWarmUpEndsAndDrawsNoPixel) {
    std::string error;
    auto renderer = GlRenderer::Create(&error);
    ASSERT_TRUE(renderer) << error;
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<uint8_t> before = ReadPicture(kWidth, kHeight);

    int steps = 0;
    // The cap turns a warm-up that never finishes into a failed check below instead of a hung
    // test.
    while (renderer->WarmUpOne() && steps < 1000)
        ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 1000) << "it never runs out";
    // Once finished it must keep answering false.
    EXPECT_FALSE(renderer->WarmUpOne());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(ReadPicture(kWidth, kHeight) == before) << "the warm-up drew on the picture";
}

}  // namespace
}  // namespace kerb::desktop::test
