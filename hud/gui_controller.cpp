#include "hud/gui_controller.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace kerb {

namespace {
void SetOn(const ObjectRef& o, bool on) {
    if (SceneObject* obj = o.get()) obj->SetActive(on);
}
Text* TextOn(const ObjectRef& o) {
    return o ? o->GetComponent<Text>() : nullptr;
}
}  // namespace

void GuiController::OnStart() {
    moneyTxtUi = TextOn(moneyTxt);
    timerTxtUi = TextOn(timerTxt);
}

// PlayerMoney may show the balance before this component's first frame, so the texts are
// also looked up on first use.
Text* GuiController::MoneyText() {
    if (!moneyTxtUi) moneyTxtUi = TextOn(moneyTxt);
    return moneyTxtUi.get();
}

Text* GuiController::TimerText() {
    if (!timerTxtUi) timerTxtUi = TextOn(timerTxt);
    return timerTxtUi.get();
}

void GuiController::Pause(bool pause) {
    SetOn(btnPause, !pause);
    SetOn(pauseGui, pause);
}

void GuiController::ShowMoney(const std::string& moneyStr) {
    if (Text* t = MoneyText()) t->SetText(moneyStr);
}

void GuiController::ShowMoney(const std::string& moneyStr, Color color) {
    ShowMoney(moneyStr);
    StartRoutine("ChangeColor", Value(color));
}

void GuiController::ShowTimer(const std::string& timerStr) {
    if (Text* t = TimerText()) t->SetText(timerStr);
}

void GuiController::ShowBrief(Sprite* brief, const std::string& text) {
    if (SceneObject* pic = briefPic.get()) {
        if (SceneObject* panel = pic->parent()) panel->SetActive(true);
        if (auto* image = pic->GetComponent<Image>()) image->SetSprite(brief);
    }
    if (Text* t = TextOn(briefTxt)) t->SetText(text);
}

void GuiController::ShowWinGui(const std::string& awardStr) {
    SetOn(winGui, true);
    if (Text* t = TextOn(rewardAmount)) t->SetText("+" + awardStr);
}

Routine GuiController::ChangeColor(Color clr) {
    Text* t = MoneyText();
    if (!t) co_return;
    Ref<Text> text = t;
    // Flashes overlap when money comes in twice within a second: only the first one
    // remembers the normal colour, and only the last one to end puts it back.
    if (flashes_++ == 0) restColor_ = t->color;
    t->color = clr;
    co_await Wait(1.0f);
    if (flashes_ > 0 && --flashes_ > 0) co_return;
    // The text may have gone with its object while the flash ran.
    if (Text* still = text.get()) still->color = restColor_;
}

// A flash stopped with this object never ends by itself.
void GuiController::OnDisable() {
    if (flashes_ == 0) return;
    flashes_ = 0;
    if (Text* t = moneyTxtUi.get()) t->color = restColor_;
}

void GuiController::SetControlType(int type) {
    const ObjectRef* panel = nullptr;
    switch (type) {
        case 0:
            panel = &controlGUI1;
            break;
        case 1:
            panel = &controlGUI2;
            break;
        case 2:
            panel = &controlGUI3;
            break;
        default:
            return;
    }
    SetOn(*panel, true);
    SetOn(selectControl, false);
}

}  // namespace kerb
