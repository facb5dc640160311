#pragma once
// The keyboard's and the pad's way to the buttons: a focus among the buttons and toggles a
// click would reach now (ClickableWidgets), moved in reading order or towards a direction,
// and pressed through the pointer's own click path, so that it does, sounds and records
// what a mouse click does. The focus is up only while no one drives (no car takes the
// driver's input, or play is held still by a brief, a pause menu, a dialog or a panel):
// while driving, the arrows, the stick and the pad's A keep driving.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/ui_layout.h"

namespace kerb {
class World;
class SceneObject;
class PointerInput;
}  // namespace kerb

namespace kerb::desktop {

enum class FocusMove { Up, Down, Left, Right };

// Rows top to bottom, each left to right: the order Tab walks.
std::vector<SceneObject*> ReadingOrder(std::vector<SceneObject*> widgets, Vec2 canvas);

class FocusNavigator {
  public:
    FocusNavigator(World& world, PointerInput& pointer) : world_(world), pointer_(pointer) {}

    // After each frame: a new scene or a panel that opened takes the focus to its first
    // widget; a focused widget that can no longer be clicked hands it back to where it was
    // before the panel, or to the first widget.
    void Update();
    // Whether a car takes the driver's input and play runs: the focus is down then.
    bool Driving() const;
    // The next (+1) or previous (-1) widget in reading order, round at the ends.
    void Step(int by);
    // The nearest widget that way, keeping the focus when there is none.
    void Move(FocusMove way);
    // The focused widget pressed and let go as the mouse's button would, at its centre.
    // Press is false when nothing is focused or the focus is down.
    bool Press();
    void Release();

    // The focused widget while the focus is up, else null.
    SceneObject* shown() const;
    UiRect shownRect() const;

  private:
    std::vector<SceneObject*> Clickable() const;

    World& world_;
    PointerInput& pointer_;
    ObjectRef focus_;
    ObjectRef back_;               // the focus before the open panel took it
    std::vector<ObjectRef> last_;  // clickable after the previous frame
    bool pressing_ = false;
    Vec2 pressAt_{0};
};

}  // namespace kerb::desktop
