/*
 * Builds a complete race scene in code for the HUD and series tests and gives them short ways to
 * act on it and read it. BuildScene creates the objects, links them through their public fields
 * and runs one frame. Tests then click buttons, collect gold or let time pass, and check the
 * result through the kept pointers and the On, Frozen and Running queries. BuildScene has to run
 * before the helpers that use those pointers.
 */
#pragma once
// The checkpoint-race scene as the tests build it: HUD, series, gold, buttons and pause.
#include <string>
#include <vector>

#include "core/player_money.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "race/brief_cancel.h"
#include "race/brief_ok.h"
#include "race/cancel_race.h"
#include "race/check_points.h"
#include "race/continue.h"
#include "race/countdown.h"
#include "race/gui_controller.h"
#include "race/missions.h"
#include "race/paused.h"
#include "race/restart_race.h"
#include "race/start_mission.h"
#include "tests/support/test_world.h"

namespace kerb::test {

// Tests fill this by position, as in {250, "Gold", true, 60, 3}, so the field order matters.
// BuildScene({}) makes a series with no races, while BuildScene({{}}) makes one race with these
// defaults.
struct RaceDef {
    int award = 100;
    std::string preface = "Gold";
    bool showStatus = true;
    float outTime = 0;
    int gold = 3;  // pieces tagged "Stuff"
};

class RaceScene : public TestWorld {
  protected:
    // HUD pieces
    GUIController* gui = nullptr;
    SceneObject *pedals = nullptr, *menuPause = nullptr, *menuTimeIsOut = nullptr,
                *countdown = nullptr, *timerT = nullptr, *status = nullptr, *startButton = nullptr,
                *brief = nullptr, *winLabel = nullptr, *moneyT = nullptr;
    SceneObject *okButton = nullptr, *cancelButton = nullptr, *restartButton = nullptr,
                *abandonButton = nullptr, *continueButton = nullptr, *pauseButton = nullptr;
    Text* briefText = nullptr;
    // the rest
    Missions* missions = nullptr;
    PlayerMoney* money = nullptr;
    Paused* paused = nullptr;
    // Shares its index with course and missions->mission. BuildScene only appends, so a test that
    // builds a second scene clears both vectors first, or index 0 would still mean the old race.
    std::vector<SceneObject*> content;  // per race
    std::vector<CheckPoints*> course;   // per race

    // BuildScene does not pass this to the HUD, so it has to equal the HUD's own default or the
    // waits in the tests will be off.
    static inline const float kDelay = 10.0f;  // the HUD's default delay between races

    // Buttons are wired the way scene data binds them: onClick -> ButtonClick().
    template <class B>
    B* AddButton(SceneObject* o) {
        auto* w = o->AddComponent<Button>();
        // The operation is bound by name because the component that provides it is added only on
        // the next line.
        w->onClick.bindings.push_back(Binding{ObjectRef(o), "", "ButtonClick", {}});
        return o->AddComponent<B>();
    }

    SceneObject* Piece(const char* name, SceneObject* parent, bool on) {
        SceneObject* o = Create(name, parent);
        o->SetActive(on);
        return o;
    }

    void BuildScene(std::vector<RaceDef> races, int startMission = 0) {
        // Assets can outlast a scene, so a second build in the same test finds the clip and does
        // not add it twice.
        if (!world.assets().Find<AudioClip>("coin_bay")) world.assets().Add<AudioClip>("coin_bay");
        world.BeginBuilding();
        // First, so that the buttons looking it up when created find it.
        paused = Create("Paused")->AddComponent<Paused>();
        SceneObject* hud = Create("GUIController");
        hud->SetTag("GUIController");
        gui = hud->AddComponent<GUIController>();
        pedals = Piece("Pedals", hud, true);
        pauseButton = Piece("PauseButton", hud, true);
        // The panel itself stays on and its two children start off, since pausing switches the
        // children and not the parent.
        menuPause = Piece("MenuPause", hud, true);
        continueButton = Piece("Continue", menuPause, false);
        Piece("MenuBack", menuPause, false);
        menuTimeIsOut = Piece("TimeIsOut", hud, false);
        restartButton = Piece("Restart", menuTimeIsOut, true);
        abandonButton = Piece("Cancel", menuTimeIsOut, true);
        countdown = Piece("Countdown", hud, false);
        countdown->AddComponent<Countdown>();
        // Has no Text of its own; a test that reads the clock adds one.
        timerT = Piece("Timer", hud, false);
        status = Piece("Status", hud, false);
        status->AddComponent<Text>();
        startButton = Piece("StartMission", hud, false);
        brief = Piece("Brief", hud, false);
        briefText = Piece("BriefText", brief, true)->AddComponent<Text>();
        okButton = Piece("Ok", brief, true);
        cancelButton = Piece("BriefCancel", brief, true);
        winLabel = Piece("YouWin", hud, false);
        moneyT = Piece("Money", hud, true);
        gui->pedals = pedals;
        gui->menuPause = menuPause;
        gui->menuTimeIsOut = menuTimeIsOut;
        gui->countdown = countdown;
        gui->timerT = timerT;
        gui->missionStatus = status;
        gui->buttonStartMission = startButton;
        gui->brief = brief;
        gui->labelYouWinT = winLabel;
        gui->moneyT = moneyT;
        gui->buttonPause = pauseButton;
        gui->briefText = briefText;

        SceneObject* bank = Create("Money");
        money = bank->AddComponent<PlayerMoney>();
        money->withSound = true;

        SceneObject* m = Create("Missions");
        missions = m->AddComponent<Missions>();
        // Only a starting value: progress already in the store under "current_mission" wins, so a
        // test that needs it stores it before building.
        missions->curMission = startMission;
        missions->guiController = gui;
        missions->money = money;
        for (size_t i = 0; i < races.size(); ++i) {
            const RaceDef& r = races[i];
            SceneObject* c = Piece(("Race" + std::to_string(i)).c_str(), nullptr, false);
            course.push_back(c->AddComponent<CheckPoints>());
            // Gold goes in before the scenery, so children 0 to gold - 1 are the pieces and
            // CollectGold can use the piece number as the child index.
            for (int g = 0; g < r.gold; ++g) {
                SceneObject* piece = Create("Gold" + std::to_string(g), c);
                piece->SetTag("Stuff");
                piece->AddComponent<Renderer>();
            }
            Create("Scenery", c);  // not gold: not counted
            content.push_back(c);
            MissionDef d;
            d.briefText = "Race " + std::to_string(i) + ": collect the gold";
            d.missionPrefab = c;
            d.award = r.award;
            d.preface = r.preface;
            d.showStatus = r.showStatus;
            d.outTime = r.outTime;
            missions->mission.push_back(d);
        }

        AddButton<StartMission>(startButton)->missions = missions;
        AddButton<BriefOk>(okButton)->missions = missions;
        AddButton<BriefCancel>(cancelButton)->missions = missions;
        AddButton<RestartRace>(restartButton)->missions = missions;
        AddButton<CancelRace>(abandonButton)->missions = missions;
        AddButton<Continue>(continueButton);

        AddButton<Continue>(pauseButton);
        paused->guiController = gui;
        world.EndBuilding();
        Frames(1);
    }

    // The scene's gold wiring: the piece hides itself and reports to its course.
    void CollectGold(size_t race, int piece) {
        // With 3 pieces the valid numbers are 0 to 2; 3 would hide the scenery and still report a
        // find. Each call reports once, even for a piece already hidden.
        SceneObject* g = content[race]->GetChild(piece);
        g->SetActive(false);
        course[race]->GoldFind();
    }

    // The car drives into the trigger volume and out again; the physics step reports it.
    void Drive(SceneObject* trigger, Collider* car) {
        // A collider attached to a body is moved through the body's object, which may be a parent,
        // so the whole car moves.
        Rigidbody* body = car->attachedRigidbody();
        SceneObject* mover = body ? &body->gameObject() : &car->gameObject();
        EnterTrigger(trigger, mover);
        LeaveTrigger(mover);
    }
    // A car collider of its own (with a body, so that physics tests it), tagged as given.
    Collider* CarCollider(const char* name, const char* tag = "CarCollider",
                          SceneObject* parent = nullptr) {
        SceneObject* o = Create(name, parent);
        o->SetTag(tag);
        // A child collider gets no body here and relies on one above it.
        if (!parent) o->AddComponent<Rigidbody>();
        return o->AddComponent<BoxCollider>();
    }
    SceneObject* TriggerVolume(std::string name, Vec3 at) {
        SceneObject* o = Create(std::move(name));
        o->SetPosition(at);
        o->AddComponent<BoxCollider>()->isTrigger = true;
        return o;
    }

    // Reads the object's own switch, not its parents': the restart button counts as on even while
    // its panel is off.
    bool On(SceneObject* o) const { return o->activeSelf(); }
    // Not the opposite of Running. Just after the brief's OK, time scale is 1 but sound stays
    // paused for 0.1 s, so both are false.
    bool Frozen() { return world.timeScale() == 0.0f && world.audio().paused(); }
    bool Running() { return world.timeScale() == 1.0f && !world.audio().paused(); }
    int CoinPlays() const {
        auto* s = money->gameObject().GetComponent<AudioSource>();
        return s ? s->playCount() : 0;
    }
};

}  // namespace kerb::test
