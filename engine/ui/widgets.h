#pragma once
// UI widgets: text, image, toggle (with groups), canvas group, button, pointer event trigger.
// A widget's screen position is its object's local position (pixels, y up).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/ui/event.h"

namespace kerb {

class Text : public Component {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    Color color = Color::White();
    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    int fontSize = 14;

  private:
    std::string text_;

    KERB_DECLARE(Text, KERB_PROPERTY(text, text, SetText), KERB_FIELDS(color, fontSize),
                 KERB_OPS(SetText))
};

class Image : public Component {
  public:
    Sprite* sprite = nullptr;
    Color color = Color::White();
    float fillAmount = 1.0f;
    Sprite* GetSprite() const { return sprite; }
    void SetSprite(Sprite* s);

    KERB_DECLARE(Image, KERB_FIELDS(sprite, color, fillAmount))
};

class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    KERB_DECLARE(CanvasGroup, KERB_FIELDS(alpha, interactable, blocksRaycasts))
};

class Button : public Component {
  public:
    Event onClick;
    bool interactable = true;
    // A player's click: runs the bindings when the button can be clicked.
    bool Click();

    KERB_DECLARE(Button, KERB_FIELDS(onClick, interactable), KERB_OPS(Click))
};

class ToggleGroup;

class Toggle : public Component {
  public:
    Event onValueChanged;  // receives the new state (bool)
    Ref<ToggleGroup> group;
    bool interactable = true;

    bool isOn() const { return isOn_; }
    // Changes the state and runs the bindings when it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // A player's tap: on for a grouped toggle, flipped otherwise.
    bool Click();

    void OnEnable() override;
    void OnDisable() override;

  private:
    bool isOn_ = false;

    KERB_DECLARE(Toggle, KERB_PROPERTY(isOn, isOn, SetIsOnWithoutNotify),
                 KERB_FIELDS(onValueChanged, group, interactable), KERB_OPS(SetIsOn, Click))
};

// At most one toggle of the group is on; with allowSwitchOff false, one always is.
class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;
    void NotifyOn(Toggle* t);
    void Add(Toggle* t);
    void Remove(Toggle* t);
    std::vector<Toggle*> toggles() const;

  private:
    std::vector<Ref<Toggle>> toggles_;

    KERB_DECLARE(ToggleGroup, KERB_FIELDS(allowSwitchOff))
};

enum class PointerEventType {
    PointerDown,
    PointerUp,
    PointerClick,
    BeginDrag,
    Drag,
    EndDrag,
    PointerEnter,
    PointerExit
};
const char* ToString(PointerEventType t);

struct PointerEventData {
    Vec2 position{0};
    Vec2 delta{0};
    int pointerId = 0;
    bool used = false;
    void Use() { used = true; }
};

class EventTrigger : public Component {
  public:
    using Callback = std::function<void(PointerEventData&)>;
    struct Entry {
        PointerEventType type;
        Callback callback;
    };
    std::vector<Entry> entries;
    Event onPointerDown, onPointerUp, onDrag;  // bindings from scene data get the position

    void Add(PointerEventType type, Callback cb) { entries.push_back({type, std::move(cb)}); }
    // Delivers a pointer event to the entries of that type, in the order they were added.
    void Dispatch(PointerEventType type, PointerEventData& data);

    KERB_DECLARE(EventTrigger, KERB_FIELDS(onPointerDown, onPointerUp, onDrag))
};

}  // namespace kerb
