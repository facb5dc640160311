/*
 * Applies player input and state changes to widgets and runs the events they cause. Clicks are
 * refused on a widget that is inactive or not interactable, while SetIsOn makes no such check.
 * Toggles join their group when enabled and leave it when disabled; one that turns on has the
 * group switch the others off.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (world().HasObservers()) world().Trace("text", gameObject().Path() + " = \"" + text_ + "\"");
}

void Image::SetSprite(Sprite* s) {
    sprite = s;
}

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    if (world().HasObservers()) world().Trace("click", gameObject().Path());
    onClick.Invoke();
    return true;
}

// The state is set before anyone is told. With A on, B.SetIsOn(true) marks B on, the group calls
// A.SetIsOn(false) and A's handlers get false, then B's get true. Turning off does not notify the
// group, which ends the recursion.
void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    if (on && group) group->NotifyOn(this);
    onValueChanged.Invoke(Value(on));
}

// Silent for this toggle only: group members it switches off still run their own bindings.
void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (on && group) group->NotifyOn(this);
}

bool Toggle::Click() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    // Tapping a toggle that is already on changes nothing here, yet Click returns true.
    if (group && !group->allowSwitchOff)
        SetIsOn(true);
    else
        SetIsOn(!isOn_);
    return true;
}

void Toggle::OnEnable() {
    if (group) group->Add(this);
}
void Toggle::OnDisable() {
    if (group) group->Remove(this);
}

void ToggleGroup::Add(Toggle* t) {
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Remove(Toggle* t) {
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [t](auto& r) { return !r || r.get() == t; }),
                   toggles_.end());
}

// NotifyOn loops over this copy, so a handler that makes a toggle join or leave does not disturb
// the loop.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r) out.push_back(r.get());
    return out;
}

void ToggleGroup::NotifyOn(Toggle* on) {
    for (auto* t : toggles())
        if (t != on && t->isOn()) t->SetIsOn(false);
}

const char* ToString(PointerEventType t) {
    switch (t) {
        case PointerEventType::PointerDown:
            return "PointerDown";
        case PointerEventType::PointerUp:
            return "PointerUp";
        case PointerEventType::PointerClick:
            return "PointerClick";
        case PointerEventType::BeginDrag:
            return "BeginDrag";
        case PointerEventType::Drag:
            return "Drag";
        case PointerEventType::EndDrag:
            return "EndDrag";
        case PointerEventType::PointerEnter:
            return "PointerEnter";
        case PointerEventType::PointerExit:
            return "PointerExit";
    }
    return "?";
}

void EventTrigger::Dispatch(PointerEventType type, PointerEventData& data) {
    if (!IsActiveAndEnabled()) return;
    // Copied because a callback may add entries. All callbacks share one data object, so the
    // bindings below get the position as the callbacks left it.
    auto list = entries;
    for (auto& e : list)
        if (e.type == type && e.callback) e.callback(data);
    if (type == PointerEventType::PointerDown) onPointerDown.Invoke(Value(data.position));
    if (type == PointerEventType::PointerUp) onPointerUp.Invoke(Value(data.position));
    if (type == PointerEventType::Drag) onDrag.Invoke(Value(data.position));
}

}  // namespace kerb
