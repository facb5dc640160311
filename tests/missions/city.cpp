/*
 * Assembles a playable city in code: it creates the objects, fills component fields by hand and
 * binds trigger and button events to operations by name. BuildCity does all of this in one pass
 * and keeps the pieces in the fixture's members, where the tests reach them. From then on a car
 * contact runs through a UniversalTrigger's binding to a mission script or to the sequencer, and a
 * button click runs its own list of bindings. The order of the pass matters, because later parts
 * hold pointers to objects made earlier.
 */
#include "tests/missions/city.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/vehicle/vehicle.h"
#include "hud/translating_panel.h"
#include "missions/check_cube.h"
#include "missions/mission1.h"
#include "missions/mission2.h"
#include "missions/mission3.h"
#include "missions/mission4.h"
#include "missions/mission5.h"
#include "missions/navigator.h"
#include "missions/start_point.h"
#include "world/rotate.h"
#include "world/universal_trigger.h"

namespace kerb::test {

// The list order is fixed: object, type, operation, argument. An empty type addresses the object
// itself instead of one of its components, as the panels' SetActive bindings do.
Value Bind(SceneObject* target, const std::string& type, const std::string& op, Value arg) {
    return Value(Value::List{Value(ObjectRef(target)), Value(type), Value(op), std::move(arg)});
}

namespace {

// Finds the event field by name in the component's type information and passes the list to that
// field's setter, so a misspelt name or a refused list fails the test and prints the field. ASSERT
// returns from this function only; the caller carries on building.
void SetEvent(Component* c, const char* field, Value::List bindings) {
    const FieldInfo* f = c->type().FindField(field);
    ASSERT_NE(f, nullptr) << field;
    ASSERT_TRUE(f->set(*c, Value(std::move(bindings)))) << field;
}

// A null parent puts the object at the top level. With active false it is switched off before the
// caller adds any component to it.
SceneObject* Make(World& w, const std::string& name, SceneObject* parent, bool active = true) {
    SceneObject* o = w.CreateObject(name, parent);
    o->SetActive(active);
    return o;
}

Text* MakeText(World& w, const std::string& name, SceneObject* parent) {
    return Make(w, name, parent)->AddComponent<Text>();
}

SceneObject* MakeButton(World& w, const std::string& name, SceneObject* parent,
                        Value::List onClick) {
    SceneObject* o = Make(w, name, parent);
    SetEvent(o->AddComponent<Button>(), "onClick", std::move(onClick));
    return o;
}

TranslatingPanel* Slider(SceneObject* o, float delay) {
    auto* p = o->AddComponent<TranslatingPanel>();
    p->delayBeforeHide = delay;
    return p;
}

}  // namespace

// The box is 4 units wide, while the pieces of one mission stand 20 or more apart along x, so
// neighbouring volumes do not overlap. The position is set after parenting and is a world
// position.
SceneObject* City::TriggerBox(World& w, const std::string& name, SceneObject* parent, Vec3 pos,
                              const std::string& tag) {
    SceneObject* o = Make(w, name, parent);
    o->SetTag(tag);
    o->SetPosition(pos);
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(4);
    return o;
}

// The mission is both the parent and the target of the binding, so the volume is out of play while
// the mission object is off. Naming the base type Mission lets one binding serve all five scripts,
// and passing the volume's own object tells the script which one was reached.
SceneObject* City::MissionTrigger(World& w, const std::string& name, SceneObject* mission, Vec3 pos,
                                  const std::string& tag) {
    SceneObject* o = TriggerBox(w, name, mission, pos, tag);
    auto* t = o->AddComponent<UniversalTrigger>();
    t->colliderTag = "Player";
    SetEvent(t, "onTriggerEnter",
             {Bind(mission, "Mission", "ObjectTriggered", Value(ObjectRef(o)))});
    return o;
}

int City::PointsOn() const {
    int n = 0;
    for (auto* p : points)
        n += On(p);
    return n;
}

// k counts from 0, although the brief shows k + 1. The car is left standing inside the point, so a
// test that needs it outside calls Leave afterwards. A failed click ends only this helper, not the
// test that called it.
void City::TakeMission(int k) {
    Drive(points[k]);
    ASSERT_TRUE(Click(briefOk)) << "brief of mission " << k;
    Frames(3);  // the mission's own triggers see the car where it stands
}

void City::BuildCity(World& w) {
    // A scene reload builds again into the same fixture. Without clearing, the lists would grow to
    // ten points and points[0] would still refer to the previous scene.
    for (auto* v : {&missionGui, &points, &views, &missionObjs, &items, &raceCheckpoints, &route})
        v->clear();
    // Components are added well before all their fields are filled; the hub's missionsController,
    // for one, is set only near the end. Keep all wiring ahead of EndBuilding.
    w.BeginBuilding();

    // The player's car, spawned by the hub at its start point.
    SceneObject* cars = Make(w, "Cars", nullptr);
    car = Make(w, "PlayerCar", cars);
    car->SetTag("Player");
    // Kinematic, so gravity and forces do not move the car and it stays where a test puts it.
    car->AddComponent<Rigidbody>()->isKinematic = true;
    car->AddComponent<SphereCollider>();
    SceneObject* spawn = Make(w, "StartPoint", nullptr);
    // Far from every trigger volume: the points lie at x 0 to 800 and the mission pieces from x
    // 1000 up, so no contact happens before a test asks for one.
    spawn->SetPosition(Vec3(-500, 0, -500));
    auto* cam = Make(w, "Camera", nullptr)->AddComponent<VehicleCamera>();

    arrow = Make(w, "Arrow", nullptr, false);
    arrow->AddComponent<Navigator>();

    // --- HUD ---------------------------------------------------------------------------
    SceneObject* canvas = Make(w, "Canvas", nullptr);
    SceneObject* moneyTxt = Make(w, "Money", canvas);
    moneyTxt->AddComponent<Text>();
    timerTxt = MakeText(w, "TimerText", canvas);
    panelTimer = Make(w, "PanelTimer", canvas);
    // The 0.5 s wait plus the 0.6 s slide puts the panel out of view 1.1 s after it is told to
    // hide. Tests that check it afterwards wait longer than that.
    Slider(panelTimer, 0.5f);
    SceneObject* pauseBtn = Make(w, "BtnPause", canvas);
    SceneObject* pauseGui = Make(w, "PauseGui", canvas, false);
    SceneObject* selectControl = Make(w, "SelectControl", canvas, false);
    SceneObject* controls[3] = {Make(w, "Tilt", canvas, false), Make(w, "Arrows", canvas, false),
                                Make(w, "Wheel", canvas, false)};
    std::vector<Ref<Text>> statusTexts;
    // Panel k and status text k belong to mission k, so both lists must be filled in mission
    // order.
    for (int k = 0; k < 5; ++k) {
        SceneObject* panel = Make(w, "MissionGui" + std::to_string(k), canvas, false);
        Slider(panel, 0.5f);
        missionGui.push_back(panel);
        statusTexts.push_back(MakeText(w, "Status", panel));
    }

    // --- hub ---------------------------------------------------------------------------
    hub = Make(w, "Main", nullptr);
    hub->SetTag("MAIN");
    game = hub->AddComponent<GameController>();
    timer = hub->AddComponent<Timer>();
    gui = hub->AddComponent<GuiController>();
    money = hub->AddComponent<PlayerMoney>();
    game->cam = cam;
    game->cars = {ObjectRef(car)};
    game->startPoint = spawn;
    game->navigator = arrow;

    // Created early because the buttons below bind to it. A binding holds the object and a type
    // name, not a component pointer, so the MissionsController itself can be added later.
    SceneObject* missionsObj = Make(w, "Missions", nullptr);

    brief = Make(w, "Brief", canvas, false);
    SceneObject* briefPic = Make(w, "BriefPic", brief);
    briefPic->AddComponent<Image>();
    Text* briefTxt = MakeText(w, "BriefText", brief);
    briefOk = MakeButton(w, "Ok", brief,
                         {Bind(missionsObj, "MissionsController", "OnBtnBriefOk"),
                          Bind(brief, "", "SetActive", false)});
    briefCancel = MakeButton(w, "Cancel", brief,
                             {Bind(missionsObj, "MissionsController", "OnBtnBriefCancel"),
                              Bind(brief, "", "SetActive", false)});

    winGui = Make(w, "WinGui", canvas, false);
    rewardTxt = MakeText(w, "Reward", winGui);
    winContinue =
        MakeButton(w, "Continue", winGui,
                   {Bind(missionsObj, "MissionsController", "OnBtnContinueMissionComplete", true),
                    Bind(winGui, "", "SetActive", false)});
    loseGui = Make(w, "LoseGui", canvas, false);
    // Same operation as the win panel's button, but with false as its argument: the mission ends
    // without an award.
    loseContinue =
        MakeButton(w, "Continue", loseGui,
                   {Bind(missionsObj, "MissionsController", "OnBtnContinueMissionComplete", false),
                    Bind(loseGui, "", "SetActive", false)});

    gui->selectControl = selectControl;
    gui->controlGUI1 = controls[0];
    gui->controlGUI2 = controls[1];
    gui->controlGUI3 = controls[2];
    gui->btnPause = pauseBtn;
    gui->pauseGui = pauseGui;
    gui->winGui = winGui;
    gui->loseGui = loseGui;
    gui->rewardAmount = &rewardTxt->gameObject();
    gui->moneyTxt = moneyTxt;
    gui->timerTxt = &timerTxt->gameObject();
    gui->panelTimer = panelTimer;
    gui->briefPic = briefPic;
    gui->briefTxt = &briefTxt->gameObject();
    gui->missionGui.assign(missionGui.begin(), missionGui.end());
    gui->missionStatus = statusTexts;

    // --- mission objects ---------------------------------------------------------------
    SceneObject* city = Make(w, "City", nullptr);
    for (int k = 0; k < 5; ++k) {
        // Mission objects start switched off, so their items and checkpoints cannot be touched
        // until the sequencer turns a mission on.
        SceneObject* m = Make(w, "Mission" + std::to_string(k + 1), city, false);
        missionObjs.push_back(m);
    }
    // Gives each mission its own stretch of the x axis, 1000 units apart and 200 off the line of
    // mission points. For example, at(2, 40, 0) is (3040, 0, 200).
    auto at = [](int k, float x, float z) { return Vec3(1000.0f * (k + 1) + x, 0, 200 + z); };

    // 0: five items to collect.
    auto* m1 = missionObjs[0]->AddComponent<Mission1>();
    for (int i = 0; i < 5; ++i)
        items.push_back(MissionTrigger(w, "Item" + std::to_string(i), missionObjs[0],
                                       at(0, 20.0f * i, 0), "Untagged"));

    // 1: three checkpoints against the clock, from a start trigger at the mission point.
    auto* m2 = missionObjs[1]->AddComponent<Mission2>();
    // Only the rotation is set, since the mission uses this object to turn the car and not to move
    // it.
    raceHeading = Make(w, "RaceHeading", nullptr);
    raceHeading->SetRotation(Euler(0, 90, 0));
    m2->startPoint = raceHeading;
    m2->timeToWin = 45;
    for (int i = 0; i < 3; ++i)
        raceCheckpoints.push_back(MissionTrigger(w, "Checkpoint" + std::to_string(i),
                                                 missionObjs[1], at(1, 20.0f * i, 0),
                                                 "Checkpoint"));
    startTrigger =
        TriggerBox(w, "Start", missionObjs[1], Vec3(0), "Untagged");  // placed on the point below
    startTrigger->AddComponent<StartPoint>();

    // 2: goods and their destination.
    auto* m3 = missionObjs[2]->AddComponent<Mission3>();
    goods = MissionTrigger(w, "Goods", missionObjs[2], at(2, 0, 0), "DeliveryGO");
    dropPoint = MissionTrigger(w, "Drop", missionObjs[2], at(2, 40, 0), "DeliveryPoint");
    m3->objectToDelivery = goods;
    m3->deliveryPoint = dropPoint;

    // 3: a parked car to find and bring in.
    auto* m4 = missionObjs[3]->AddComponent<Mission4>();
    kolvakParking = Make(w, "KolvakParking", nullptr);
    kolvakParking->SetPosition(at(3, 0, 0));
    kolvakParking->SetRotation(Euler(0, 180, 0));
    // The parked car has no collider, so it cannot set off a trigger; the tests look only at its
    // position and velocity.
    kolvak = Make(w, "Kolvak", missionObjs[3]);
    kolvak->AddComponent<Rigidbody>()->isKinematic = true;
    takePoint = MissionTrigger(w, "TakePoint", missionObjs[3], at(3, 0, 10), "TakePoint");
    takePoint->AddComponent<Rotate>();
    // The marker has no collider either, so contacts at the pickup come from the box on its
    // parent.
    takeMarker = Make(w, "Marker", takePoint);
    takeMarker->AddComponent<Renderer>();
    takeMarker->AddComponent<CheckCube>();
    carDelivery = MissionTrigger(w, "Garage", missionObjs[3], at(3, 60, 0), "DeliveryPoint");
    // Hangs under the city and not under the mission, so its own switch decides whether it shows,
    // even after the mission object has gone off.
    container = Make(w, "ClosedContainer", city);
    m4->startPoint = kolvakParking;
    m4->carToDelivery = kolvak;
    m4->takePoint = takePoint;
    m4->deliveryPoint = carDelivery;
    m4->closedContainer = container;

    // 4: meet, a route of three checkpoints, home.
    auto* m5 = missionObjs[4]->AddComponent<Mission5>();
    girlTake = MissionTrigger(w, "Girl", missionObjs[4], at(4, 0, 0), "TakePoint");
    // The route begins at 20 because the meeting point stands at 0, and it ends at 60, clear of
    // home at 100.
    for (int i = 0; i < 3; ++i)
        route.push_back(MissionTrigger(w, "Route" + std::to_string(i), missionObjs[4],
                                       at(4, 20.0f * (i + 1), 0), "Checkpoint"));
    girlHome = MissionTrigger(w, "Home", missionObjs[4], at(4, 100, 0), "DeliveryPoint");
    m5->takePoint = girlTake;
    m5->deliveryPoint = girlHome;
    m5->checkpoints.assign(route.begin(), route.end());

    // --- the sequencer and its points --------------------------------------------------
    missions = missionsObj->AddComponent<MissionsController>();
    game->missionsController = missions;
    Mission* scripts[5] = {m1, m2, m3, m4, m5};
    // Point, script and definition must agree on the index. For k = 2 the point stands at x = 400,
    // the binding passes 2, missionNum is 3, the text is "Mission 3" and the award is 300.
    for (int k = 0; k < 5; ++k) {
        SceneObject* p =
            TriggerBox(w, "Point" + std::to_string(k), nullptr, Vec3(200.0f * k, 0, 0));
        auto* t = p->AddComponent<UniversalTrigger>();
        t->colliderTag = "Player";
        SetEvent(t, "onTriggerEnter",
                 {Bind(missionsObj, "MissionsController", "MissionPointTriggered", k)});
        // The exit binding carries no index, unlike the entry one.
        SetEvent(t, "onTriggerExit",
                 {Bind(missionsObj, "MissionsController", "MissionPointUntriggered")});
        SceneObject* view = Make(w, "Marker", p);
        points.push_back(p);
        views.push_back(view);
        // The script and the definition below both refer to the point and its marker; give them
        // the same objects.
        scripts[k]->missionPoint = p;
        scripts[k]->missionPointView = view;
        MissionDef2 def;
        def.missionNum = k + 1;
        def.missionPoint = p;
        def.missionPointView = view;
        def.missionBrief = w.assets().Add<Sprite>("brief" + std::to_string(k));
        def.missionDef = "Mission " + std::to_string(k + 1);
        def.missionObject = missionObjs[k];
        def.moneyAward = kAwards[k];
        missions->mission.push_back(def);
    }
    // Done last because the points exist only now. Lying over point 1, the start volume already
    // holds the car when the brief is accepted, and the car's leaving starts the countdown.
    startTrigger->SetPosition(points[1]->position());

    w.EndBuilding();
}

}  // namespace kerb::test
