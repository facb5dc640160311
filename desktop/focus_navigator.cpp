/*
 * Keeps one focused widget among those a click could reach and turns key or pad commands into
 * pointer presses at its centre. Update compares the clickable widgets with the set stored in
 * last_ and moves focus_ when widgets appear or vanish, while Step and Move shift it on request.
 * Pressing goes through shown, which answers null unless the focus is in last_ and no one drives,
 * so Update must have run before Press can act.
 */
#include "desktop/focus_navigator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/pointer_input.h"
#include "engine/vehicle/vehicle.h"

namespace kerb::desktop {

namespace {

// Play held still (a brief, a pause menu, a panel) runs at a scale near zero, not always 0.
constexpr float kStillTimeScale = 0.01f;

}  // namespace

// Sorts from top to bottom, then cuts the result into rows and sorts each by x. Both sorts are
// stable, so widgets with equal centres keep their incoming order.
std::vector<SceneObject*> ReadingOrder(std::vector<SceneObject*> widgets, Vec2 canvas) {
    auto rect = [&](SceneObject* o) { return WidgetRect(*o, canvas); };
    std::stable_sort(widgets.begin(), widgets.end(), [&](SceneObject* a, SceneObject* b) {
        return rect(a).Center().y > rect(b).Center().y;  // y is up
    });
    // A widget whose centre is within half the row's first widget's height is in that row.
    for (size_t row = 0; row < widgets.size();) {
        // Rows are measured from their first widget, not the previous one, so a slanting line
        // cannot chain into one row. With height 40 and centres at 500, 485 and 470, 485 joins (15
        // <= 20) and 470 starts the next row (30 > 20).
        UiRect first = rect(widgets[row]);
        size_t end = row + 1;
        while (end < widgets.size() &&
               first.Center().y - rect(widgets[end]).Center().y <= first.Size().y * 0.5f)
            ++end;
        std::stable_sort(widgets.begin() + long(row), widgets.begin() + long(end),
                         [&](SceneObject* a, SceneObject* b) {
                             return rect(a).Center().x < rect(b).Center().x;
                         });
        row = end;
    }
    return widgets;
}

std::vector<SceneObject*> FocusNavigator::Clickable() const {
    return ClickableWidgets(world_, pointer_.canvas());
}

bool FocusNavigator::Driving() const {
    if (world_.timeScale() < kStillTimeScale) return false;
    bool driven = false;
    world_.ForEachObject([&](SceneObject& o) {
        if (driven || !o.ActiveInHierarchy()) return;
        auto* d = o.GetComponent<DriverInput>();
        driven = d && d->IsActiveAndEnabled();
    });
    return driven;
}

void FocusNavigator::Update() {
    auto now = Clickable();
    std::set<SceneObject*> before, beforeParents;
    for (auto& r : last_)
        if (SceneObject* o = r.get()) {
            before.insert(o);
            beforeParents.insert(o->parent());
        }
    // New widgets under a parent that had none clickable: a panel (or a scene) opened.
    std::vector<SceneObject*> opened;
    // A widget added beside ones that were already clickable has a known parent, so it does not
    // steal the focus.
    for (SceneObject* o : now)
        if (!before.count(o) && !beforeParents.count(o->parent())) opened.push_back(o);
    auto clickable = [&](SceneObject* o) {
        return std::find(now.begin(), now.end(), o) != now.end();
    };
    if (!opened.empty()) {
        // One step is remembered: a second panel opening replaces back_ with the focus held at
        // that moment.
        if (focus_) back_ = focus_;
        focus_ = ReadingOrder(opened, pointer_.canvas()).front()->ref();
    } else if (!clickable(focus_.get())) {
        // A panel that closed gives the focus back to where it was before it opened.
        if (clickable(back_.get()))
            focus_ = back_;
        else
            focus_ =
                now.empty() ? ObjectRef() : ReadingOrder(now, pointer_.canvas()).front()->ref();
        back_ = {};
    }
    last_.clear();
    for (SceneObject* o : now)
        last_.push_back(o->ref());
}

void FocusNavigator::Step(int by) {
    if (Driving()) return;
    auto order = ReadingOrder(Clickable(), pointer_.canvas());
    if (order.empty()) return;
    auto at = std::find(order.begin(), order.end(), focus_.get());
    long n = long(order.size());
    // Taking by % n first keeps the sum from going negative: with n = 5, at 0 and by = -7, it is
    // (0 - 2 + 5) % 5 = 3. A focus outside the list starts at the first widget going forward, at
    // the last going back.
    long i = at == order.end() ? (by > 0 ? 0 : n - 1) : ((at - order.begin()) + by % n + n) % n;
    focus_ = order[size_t(i)]->ref();
}

void FocusNavigator::Move(FocusMove way) {
    if (Driving()) return;
    auto widgets = Clickable();
    SceneObject* from = focus_.get();
    // With no usable focus the direction is ignored, and the move just lands on the first widget.
    if (!from || std::find(widgets.begin(), widgets.end(), from) == widgets.end()) {
        if (!widgets.empty()) focus_ = ReadingOrder(widgets, pointer_.canvas()).front()->ref();
        return;
    }
    // Indexed by FocusMove, so the entries must keep the enum's order; y is up.
    static constexpr Vec2 kWays[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    Vec2 dir = kWays[int(way)];
    Vec2 c = WidgetRect(*from, pointer_.canvas()).Center();
    SceneObject* best = nullptr;
    float bestScore = 0;
    for (SceneObject* o : widgets) {
        Vec2 d = WidgetRect(*o, pointer_.canvas()).Center() - c;
        // The distance in the asked direction; the sideways offset counts double in the score.
        // Going right, a widget 100 ahead and level scores 100 and beats one 60 ahead and 30
        // aside, which scores 120.
        float along = d.x * dir.x + d.y * dir.y;
        if (o == from || along <= 1) continue;
        // Straight ahead wins over nearer but off to the side.
        float score = along + 2 * std::fabs(d.x * dir.y - d.y * dir.x);
        if (!best || score < bestScore) best = o, bestScore = score;
    }
    if (best) focus_ = best->ref();
}

bool FocusNavigator::Press() {
    SceneObject* o = shown();
    if (!o) return false;
    // Ends a press still held before starting another, so presses and releases stay paired.
    Release();
    pressAt_ = WidgetRect(*o, pointer_.canvas()).Center();
    pointer_.Press(pressAt_);
    pressing_ = true;
    return true;
}

void FocusNavigator::Release() {
    if (!pressing_) return;
    pressing_ = false;
    // Uses the stored point, so the release lands where the press did even if the focus or the
    // widget has moved since.
    pointer_.Release(pressAt_);
}

SceneObject* FocusNavigator::shown() const {
    SceneObject* o = focus_.get();
    // Clickable as of the last Update: the frame the player sees.
    if (!o || std::find(last_.begin(), last_.end(), focus_) == last_.end() || Driving())
        return nullptr;
    return o;
}

UiRect FocusNavigator::shownRect() const {
    SceneObject* o = shown();
    return o ? WidgetRect(*o, pointer_.canvas()) : UiRect{};
}

}  // namespace kerb::desktop
