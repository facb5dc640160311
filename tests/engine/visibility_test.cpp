// The visibility pass: renderers become visible and invisible as they, their parents, the
// camera or their overrides change, in the order they were switched on, and whatever a
// visibility hook changes is seen by the rest of the same pass.
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include <functional>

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

[[maybe_unused]] const bool kLocalTypes = RegisterTypes<Watcher>();

}  // namespace
}  // namespace kerb::test
