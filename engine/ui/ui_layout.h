#pragma once
// Where the UI widgets are on the canvas, how opaque, and which one the pointer is over.
// The canvas is 720 pixels high whatever the window (its width follows the window's
// shape), so scene data places widgets in one set of pixels for every window. A window
// narrower than 4:3 gets a canvas 960 wide and taller than 720 instead.
#include <vector>

#include "engine/core/math.h"

namespace kerb {

class SceneObject;
class World;

inline constexpr float kCanvasHeight = 720;
inline constexpr float kCanvasMinWidth = 960;

struct UiRect {
    Vec2 min{0}, max{0};
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    Vec2 Center() const { return (min + max) * 0.5f; }
    Vec2 Size() const { return max - min; }
};

// The canvas size for a window of that many pixels (never zero, so a 1x1 window is fine).
Vec2 CanvasSize(Vec2 windowPixels);

// Whether the object is a UI widget (it has one of the widget components).
bool IsWidget(const SceneObject& o);
// The widget's box on the canvas: its RectTransform's, or a default size for its kind.
UiRect WidgetRect(const SceneObject& o, Vec2 canvas);
// The product of the CanvasGroup alphas from the object up to its root.
float WidgetAlpha(const SceneObject& o);

// The topmost widget under the point that takes the pointer: an active button, toggle or
// event trigger whose canvas groups let it. Later objects in scene order are on top, and a
// blocking widget above (an image, a panel) hides what is under it.
SceneObject* HitTest(World& world, Vec2 point, Vec2 canvas);
// The buttons and toggles a click at their centre would reach now (by HitTest's rule) and
// that show (alpha above zero), in scene order: what a keyboard or pad can focus.
std::vector<SceneObject*> ClickableWidgets(World& world, Vec2 canvas);

}  // namespace kerb
