// The visibility pass: renderers become visible and invisible as they, their parents, the
// camera or their overrides change, in the order they were switched on, and whatever a
// visibility hook changes is seen by the rest of the same pass.
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include <cmath>
#include <functional>
#include <random>

#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

std::vector<std::string> g_seen;

struct Watcher : Component {
    std::function<void()> onVisible;
    void OnBecameVisible() override {
        g_seen.push_back(gameObject().name() + " visible");
        if (onVisible) onVisible();
    }
    void OnBecameInvisible() override { g_seen.push_back(gameObject().name() + " invisible"); }
    KERB_DECLARE(Watcher)
};

struct Visibility : TestWorld {
    SceneObject* cam = nullptr;
    void SetUp() override {
        g_seen.clear();
        cam = Create("Camera");
        cam->AddComponent<Camera>()->farClipPlane = 50;
    }
    SceneObject* Thing(std::string name, Vec3 at, SceneObject* parent = nullptr) {
        SceneObject* o = Create(std::move(name), parent);
        o->SetPosition(at);
        o->AddComponent<Watcher>();
        o->AddComponent<Renderer>();
        return o;
    }
    std::vector<std::string> Frame() {
        g_seen.clear();
        Frames(1);
        return g_seen;
    }
    // The hooks a test of every renderer on its own gives, in the order they were switched
    // on, since what `seen` holds; `seen` is brought up to date.
    static std::vector<std::string> Expected(const std::vector<SceneObject*>& things,
                                             std::vector<bool>& seen,
                                             const std::vector<Camera*>& cameras) {
        std::vector<std::string> events;
        seen.resize(things.size(), false);
        for (size_t i = 0; i < things.size(); ++i) {
            Renderer* r = things[i]->GetComponent<Renderer>();
            bool now = false;
            if (r->visibilityOverride >= 0) {
                now = r->visibilityOverride == 1;
            } else {
                Vec3 p = things[i]->position();
                for (Camera* c : cameras)
                    now = now || glm::distance(p, c->gameObject().position()) <= c->farClipPlane;
            }
            if (now != seen[i]) events.push_back(things[i]->name() + (now ? " visible" : " invisible"));
            seen[i] = now;
        }
        return events;
    }
};

TEST_F(Visibility, FollowsEveryChangeThatMovesItOutOfSightAndBack) {
    struct Case {
        const char* what;
        void (*out)(SceneObject* cam, SceneObject* parent, SceneObject* thing);
        void (*back)(SceneObject* cam, SceneObject* parent, SceneObject* thing);
    };
    const Case cases[] = {
        {"moved itself", [](SceneObject*, SceneObject*, SceneObject* t) { t->SetLocalPosition(Vec3(100, 0, 0)); },
         [](SceneObject*, SceneObject*, SceneObject* t) { t->SetLocalPosition(Vec3(10, 0, 0)); }},
        {"its parent moved", [](SceneObject*, SceneObject* p, SceneObject*) { p->SetPosition(Vec3(0, 0, 90)); },
         [](SceneObject*, SceneObject* p, SceneObject*) { p->SetPosition(Vec3(0)); }},
        {"its parent turned", [](SceneObject*, SceneObject* p, SceneObject*) {
             p->SetPosition(Vec3(-45, 0, 0));
             p->SetRotation(AngleAxis(180, kUp));
         }, [](SceneObject*, SceneObject* p, SceneObject*) { p->SetRotation(Identity()); }},
        {"the camera moved", [](SceneObject* c, SceneObject*, SceneObject*) { c->SetPosition(Vec3(0, 0, 85)); },
         [](SceneObject* c, SceneObject*, SceneObject*) { c->SetPosition(Vec3(0)); }},
        {"an override", [](SceneObject*, SceneObject*, SceneObject* t) {
             t->GetComponent<Renderer>()->visibilityOverride = 0;
         }, [](SceneObject*, SceneObject*, SceneObject* t) {
             t->GetComponent<Renderer>()->visibilityOverride = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* parent = Create("Parent");
        SceneObject* thing = Thing("Thing", Vec3(10, 0, 0), parent);
        Thing("Bystander", Vec3(0, 0, 40));
        EXPECT_EQ(Frame(), (std::vector<std::string>{"Thing visible", "Bystander visible"}));
        c.out(cam, parent, thing);
        EXPECT_EQ(Frame(), (std::vector<std::string>{"Thing invisible"}));
        EXPECT_TRUE(Frame().empty());
        c.back(cam, parent, thing);
        EXPECT_EQ(Frame(), (std::vector<std::string>{"Thing visible"}));
        world.Destroy(parent);
        world.Destroy(world.Find("Bystander"));
        EXPECT_EQ(Frame(), (std::vector<std::string>{"Thing invisible", "Bystander invisible"}));
    }
}

TEST_F(Visibility, WhatAHookChangesCountsForTheRestOfThePass) {
    SceneObject* a = Thing("A", Vec3(100, 0, 0));
    SceneObject* b = Thing("B", Vec3(100, 0, 0));
    SceneObject* c = Thing("C", Vec3(100, 0, 0));
    SceneObject* d = Thing("D", Vec3(0, 0, 10));
    SceneObject* e = Thing("E", Vec3(100, 0, 0));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"D visible"}));
    a->GetComponent<Watcher>()->onVisible = [&] {
        b->SetPosition(Vec3(10, 0, 0));                     // moved into sight
        c->GetComponent<Renderer>()->visibilityOverride = 1;  // forced
        d->GetComponent<Renderer>()->SetEnabled(false);      // switched off: it says so itself
        Thing("New", Vec3(0, 0, 5));                          // switched on: seen next pass
    };
    a->SetPosition(Vec3(10, 0, 0));
    e->SetPosition(Vec3(0, 10, 0));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"A visible", "D invisible", "B visible",
                                                 "C visible", "E visible"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"New visible"}));
}

TEST_F(Visibility, RenderersSwitchedOffLeaveTheOthersInOrder) {
    std::vector<SceneObject*> things;
    for (int i = 0; i < 200; ++i)
        things.push_back(Thing("T" + std::to_string(i), Vec3(100, 0, 0)));
    Frame();
    for (int i = 0; i < 200; ++i)
        if (i % 4 != 0) things[size_t(i)]->SetActive(false);
    Frame();
    EXPECT_EQ(world.render().rendererCount(), 50u);
    // Into sight from the back: events still come in the order they were switched on.
    std::vector<std::string> expected;
    for (int i = 196; i >= 0; i -= 4)
        things[size_t(i)]->SetPosition(Vec3(0, 0, 5));
    things[1]->SetActive(true);  // switched on again: now the last
    things[1]->SetPosition(Vec3(0, 0, 5));
    for (int i = 0; i < 200; i += 4)
        expected.push_back("T" + std::to_string(i) + " visible");
    expected.push_back("T1 visible");
    EXPECT_EQ(Frame(), expected);
}

TEST_F(Visibility, ARendererSwitchedOffAndOnByAHookKeepsItsPlaceInThatPass) {
    SceneObject* a = Thing("A", Vec3(100, 0, 0));
    SceneObject* b = Thing("B", Vec3(100, 0, 0));
    SceneObject* c = Thing("C", Vec3(100, 0, 0));
    Frame();
    a->GetComponent<Watcher>()->onVisible = [&] {
        Renderer* r = b->GetComponent<Renderer>();
        r->SetEnabled(false);
        r->SetEnabled(true);
    };
    for (SceneObject* o : {a, b, c})
        o->SetPosition(Vec3(0, 0, 10));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"A visible", "B visible", "C visible"}));
    EXPECT_TRUE(Frame().empty());
}

// Hundreds of renderers scattered in and around two cameras' reach, on the reach itself,
// on the edges of the pass's cells, far off and at no number, while the cameras and some
// renderers move (up and down too) and overrides come and go: each frame's hooks are the
// ones a test of every renderer on its own gives, in the order they were switched on.
TEST_F(Visibility, ACrowdSeesWhatEachRendererAloneWouldSee) {
    Camera* near = cam->GetComponent<Camera>();
    near->farClipPlane = 300;
    // The second camera's reach: a short one, one without end, and ones no renderer is
    // within.
    for (float reach : {120.0f, INFINITY, -5.0f, NAN}) {
        SCOPED_TRACE(reach);
        cam->SetPosition(Vec3(0));
        SceneObject* cam2 = Create("Camera2");
        Camera* wide = cam2->AddComponent<Camera>();
        wide->farClipPlane = reach;
        cam2->SetPosition(Vec3(-700, 0, 500));

        std::mt19937 rng(11);
        std::uniform_real_distribution<float> ground(-1200, 1200), height(-400, 400), unit(0, 1);
        std::vector<SceneObject*> things;
        auto add = [&](Vec3 at) {
            things.push_back(Thing("T" + std::to_string(things.size()), at));
        };
        for (int i = 0; i < 400; ++i)
            add(Vec3(ground(rng), height(rng) * 0.1f, ground(rng)));
        add(Vec3(300, 0, 0));                                    // just on the reach
        add(Vec3(std::nextafter(300.0f, 1000.0f), 0, 0));        // just beyond it
        add(Vec3(0, 0, -300));
        for (float edge : {-512.0f, -256.0f, 0.0f, 256.0f, 512.0f})
            add(Vec3(edge, 0, 255.999f));
        add(Vec3(3e8f, 0, 0));
        add(Vec3(NAN, 0, 0));
        add(Vec3(0, NAN, 0));

        std::vector<bool> seen;
        auto expected = [&] { return Expected(things, seen, {near, wide}); };
        std::vector<std::string> want = expected();
        EXPECT_EQ(Frame(), want);
        std::uniform_int_distribution<size_t> pick(0, 399);
        for (int frame = 0; frame < 60; ++frame) {
            SCOPED_TRACE(frame);
            // The near camera drives across several cells; now and then it jumps.
            cam->SetPosition(frame % 20 == 19 ? Vec3(ground(rng), 0, ground(rng))
                                              : cam->position() + Vec3(37, 1, -23));
            cam2->SetPosition(cam2->position() + Vec3(0, 0, -25));
            for (int k = 0; k < 30; ++k) {
                SceneObject* t = things[pick(rng)];
                if (unit(rng) < 0.2f)
                    t->SetPosition(Vec3(ground(rng), height(rng), ground(rng)));
                else
                    t->SetPosition(t->position() + Vec3(unit(rng) * 40 - 20, height(rng), 0));
            }
            things[pick(rng)]->GetComponent<Renderer>()->visibilityOverride = frame % 3 - 1;
            want = expected();
            EXPECT_EQ(Frame(), want);
        }
        for (SceneObject* t : things)
            world.Destroy(t);
        world.Destroy(cam2);
        Frame();
    }
}

// Cars: a root with no renderer of its own, a body and two wheels below it, driving about
// the edge of the camera's reach while they turn, their wheels turn, some grow, some wheels
// are pulled far out of the car and back, and a body's turn and a car's and a body's scale
// go to no number for a while. Each frame's hooks are the ones a test of every renderer on
// its own gives.
TEST_F(Visibility, ACarsRenderersSeeWhatEachAloneWouldSee) {
    Camera* eye = cam->GetComponent<Camera>();
    eye->farClipPlane = 300;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1), turn(0, 360);
    std::vector<SceneObject*> roots, bodies, wheels, things;
    for (int i = 0; i < 60; ++i) {
        std::string n = "C" + std::to_string(i);
        SceneObject* root = Create(n);
        float angle = turn(rng);
        root->SetPositionAndRotation(AngleAxis(angle, kUp) * Vec3(0, 0, 296 + 8 * unit(rng)),
                                     AngleAxis(turn(rng), kUp));
        // Placed before their renderers come, as a scene or a copy of a model has them.
        auto part = [&](std::string name, SceneObject* parent, Vec3 local) {
            SceneObject* o = Create(std::move(name), parent);
            o->SetLocalPosition(local);
            o->AddComponent<Watcher>();
            o->AddComponent<Renderer>();
            return o;
        };
        SceneObject* body = part(n + "B", root, Vec3(0, 0.5f, 0.2f));
        SceneObject* front = part(n + "F", body, Vec3(0.8f, -0.2f, 1.4f));
        SceneObject* rear = part(n + "R", body, Vec3(-0.8f, -0.2f, -1.4f));
        roots.push_back(root);
        bodies.push_back(body);
        wheels.insert(wheels.end(), {front, rear});
        things.insert(things.end(), {body, front, rear});
    }
    std::vector<bool> seen;
    EXPECT_EQ(Frame(), Expected(things, seen, {eye}));
    std::uniform_int_distribution<size_t> car(0, roots.size() - 1), wheel(0, wheels.size() - 1);
    for (int frame = 0; frame < 120; ++frame) {
        SCOPED_TRACE(frame);
        for (SceneObject* r : roots)
            r->SetPositionAndRotation(r->position() + r->forward() * (unit(rng) * 0.6f),
                                      r->rotation() * AngleAxis(unit(rng) * 20 - 10, kUp));
        for (SceneObject* b : bodies)
            if (unit(rng) < 0.3f) b->SetLocalRotation(b->localRotation() * AngleAxis(30, kRight));
        for (SceneObject* w : wheels)
            w->SetLocalRotation(w->localRotation() * AngleAxis(45, kRight));
        if (frame % 7 == 0) roots[car(rng)]->SetLocalScale(Vec3(0.5f + 3 * unit(rng)));
        if (frame % 5 == 0) {
            SceneObject* w = wheels[wheel(rng)];
            w->SetLocalPosition(w->localPosition().z > 10 ? Vec3(0.8f, -0.2f, 1.4f)
                                                          : Vec3(0, 0, 12 + 20 * unit(rng)));
        }
        if (frame == 30) bodies[3]->SetLocalRotation(Quat(NAN, 0, 0, 0));
        if (frame == 60) bodies[3]->SetLocalRotation(Identity());
        if (frame == 40) roots[8]->SetLocalScale(Vec3(1, NAN, 1));
        if (frame == 45) bodies[9]->SetLocalScale(Vec3(NAN, 1, 1));
        if (frame == 70) roots[8]->SetLocalScale(Vec3(1));
        if (frame == 75) bodies[9]->SetLocalScale(Vec3(1));
        if (frame == 90) wheels[0]->SetParent(bodies[40], false);  // into another car
        cam->SetPosition(cam->position() + Vec3(0.4f, 0, -0.3f));
        EXPECT_EQ(Frame(), Expected(things, seen, {eye}));
    }
}

[[maybe_unused]] const bool kLocalTypes = RegisterTypes<Watcher>();

}  // namespace
}  // namespace kerb::test
