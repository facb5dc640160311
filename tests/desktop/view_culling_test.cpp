// What the window leaves out of a picture must be only what cannot show: an object off
// screen, or a lamp that cannot reach an object. Leaving out too much loses objects at the
// screen's edges or the beam's pool of light on the road.
#include "desktop/view_culling.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace kerb::test {
namespace {

using desktop::Frustum;
using desktop::Sphere;

TEST(ViewCulling, TheViewKeepsWhatTouchesItAndDropsTheRest) {
    // The game's left-handed camera at the origin looking along +z, 90 degrees, far 100.
    glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(90.0f), 1.0f, 0.3f, 100.0f);
    // The view matrix is the inverse of the camera's placement. Here that is the identity, so the
    // sphere centres below are already in camera space.
    glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1), Vec3(0, 0, 0)));
    Frustum f(proj * view);
    struct Case {
        const char* what;
        Sphere s;
        bool seen;
    };
    // At 90 degrees the view is as wide each way as it is deep: at z 10 its left edge is x -10.
    // The sphere at x -10.5 lies 0.5 / sqrt(2) = 0.35 outside that slanted plane, less than its
    // radius of 1, so it counts as seen.
    const Case cases[] = {
        {"ahead", {{0, 0, 10}, 1}, true},
        {"behind", {{0, 0, -10}, 1}, false},
        {"behind but big enough to reach in", {{0, 0, -10}, 12}, true},
        {"beyond the far plane", {{0, 0, 102}, 1}, false},
        {"straddling the far plane", {{0, 0, 100.5f}, 1}, true},
        {"left of the view", {{-20, 0, 10}, 1}, false},
        {"overlapping the left edge", {{-10.5f, 0, 10}, 1}, true},
        {"above the view", {{0, 20, 10}, 1}, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(f.Sees(c.s), c.seen) << c.what;
}

TEST(ViewCulling, APlacedSphereFollowsTheModelAndItsLargestStretch) {
    glm::mat4 m = glm::translate(glm::mat4(1), Vec3(5, 0, 0)) *
                  glm::rotate(glm::mat4(1), glm::radians(90.0f), Vec3(0, 1, 0)) *
                  glm::scale(glm::mat4(1), Vec3(1, 2, 6));
    // Scale applies first, then the turn, then the move: (1, 0, 0) keeps its length, turns to (0,
    // 0, -1) and lands at (5, 0, -1). The radius takes the largest scale, 0.5 * 6 = 3, so the
    // sphere still encloses a mesh stretched unevenly.
    Sphere s = desktop::Placed({{1, 0, 0}, 0.5f}, m);
    EXPECT_NEAR(s.centre.x, 5, 1e-4);
    EXPECT_NEAR(s.centre.z, -1, 1e-4);
    EXPECT_NEAR(s.radius, 3, 1e-4);
    EXPECT_FALSE(desktop::Mirrored(m));
    // One negated axis flips the handedness, and with it the winding of every triangle; the turn
    // and the positive scales above do not.
    EXPECT_TRUE(desktop::Mirrored(glm::scale(m, Vec3(-1, 1, 1))));
}

TEST(ViewCulling, ALampReachesWhatIsInItsRangeAndCone) {
    DrawLight spot;
    spot.position = {0, 1, 0};
    spot.direction = {0, 0, 1};
    spot.range = 45;
    spot.cosHalfAngle = std::cos(glm::radians(22.0f));
    DrawLight point = spot;
    // A cosine of -1 is a half angle of 180 degrees, so the cone test excludes no direction and
    // only the range limits the light.
    point.cosHalfAngle = -1;
    point.range = 10;
    struct Case {
        const char* what;
        const DrawLight& light;
        Sphere s;
        bool reached;
    };
    // The long road's centre is about 80 degrees off the beam, yet it is 30.4 from the lamp with a
    // radius of 31, so the lamp is inside the sphere. Testing the centre's angle alone would lose
    // it. The sphere centred on the lamp has no direction to measure at all.
    const Case cases[] = {
        {"road ahead in the beam", spot, {{0, 0, 20}, 1}, true},
        {"beyond the beam's range", spot, {{0, 0, 47}, 1}, false},
        {"behind the lamp", spot, {{0, 0, -10}, 1}, false},
        {"beside the beam", spot, {{20, 0, 10}, 1}, false},
        {"a long road under the lamp, its middle beside the beam", spot, {{30, 0, 5}, 31}, true},
        {"round the lamp itself", spot, {{0, 1, 0}, 0.5f}, true},
        {"point light within range, any side", point, {{0, 0, -8}, 1}, true},
        {"point light out of range", point, {{0, 0, -12}, 1}, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(desktop::Reaches(c.light, c.s), c.reached) << c.what;
}

TEST(ViewCulling, ALampsPixelsHoldItsPoolOfLightAndOnlyWhatItCanReach) {
    // A chase view: eye 4 m up and 8 m behind the lamp, looking along +z.
    const int w = 1280, h = 720;
    glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), float(w) / h, 0.3f, 1000.0f);
    glm::mat4 view = glm::lookAtLH(Vec3(0, 4, -8), Vec3(0, 0, 10), Vec3(0, 1, 0));
    glm::mat4 vp = proj * view;
    // Divides by w, then maps -1..1 to pixels with y counted upwards from the bottom. It holds
    // only for points in front of the eye, where w is positive.
    auto pixel = [&](Vec3 p) {
        glm::vec4 c = vp * glm::vec4(p, 1);
        return Vec2((c.x / c.w * 0.5f + 0.5f) * w, (c.y / c.w * 0.5f + 0.5f) * h);
    };
    DrawLight beam;
    beam.position = {0.7f, 0.6f, 0};
    beam.direction = glm::normalize(Vec3(0, -0.14f, 1));
    beam.range = 45;
    beam.cosHalfAngle = std::cos(glm::radians(22.0f));
    desktop::PixelBox b = desktop::ReachOnScreen(beam, vp, w, h);
    ASSERT_FALSE(b.empty());
    EXPECT_LT(b.area(), w * h / 2) << "the beam covers the road ahead, not the sky";
    // Points on the ground within 22 degrees of the beam's axis, which itself meets the road 0.6 /
    // 0.14 = 4.3 m ahead of the lamp.
    for (Vec3 lit : {Vec3(0.7f, 0, 5), Vec3(3, 0, 15), Vec3(-2, 0, 25)}) {
        Vec2 p = pixel(lit);
        // The box is half open: x1 and y1 are one past the last pixel.
        EXPECT_TRUE(p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1)
            << lit.x << " " << lit.z << " at " << p.x << ", " << p.y;
    }

    DrawLight back = beam;
    back.position = {0, 1, -20};
    back.direction = {0, 0, -1};
    EXPECT_TRUE(desktop::ReachOnScreen(back, vp, w, h).empty()) << "a lamp behind, facing away";
    // The eye sits at the light's centre, so part of its reach lies behind the eye and cannot be
    // projected; the answer must be exactly the whole window.
    DrawLight around = beam;
    around.position = {0, 4, -8};
    around.cosHalfAngle = -1;
    around.range = 5;
    EXPECT_EQ(desktop::ReachOnScreen(around, vp, w, h).area(), w * h)
        << "a point light round the eye may light any pixel";
}

}  // namespace
}  // namespace kerb::test
