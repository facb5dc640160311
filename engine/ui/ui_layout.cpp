#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace kerb {

Vec2 CanvasSize(Vec2 window) {
    window = glm::max(window, Vec2(1));
    float aspect = window.x / window.y;
    if (kCanvasHeight * aspect >= kCanvasMinWidth) return {kCanvasHeight * aspect, kCanvasHeight};
    // Narrower than 4:3: the canvas keeps its width and grows taller, so that widgets
    // anchored to the left and right sides do not run into each other.
    return {kCanvasMinWidth, kCanvasMinWidth / aspect};
}

bool IsWidget(const SceneObject& o) {
    return o.GetComponent<Text>() || o.GetComponent<Image>() || o.GetComponent<Button>() ||
           o.GetComponent<Toggle>() || o.GetComponent<EventTrigger>() ||
           o.GetComponent<RectTransform>();
}

namespace {

// A box that fits what the widget shows when the scene gives no size.
Vec2 DefaultSize(const SceneObject& o) {
    if (o.GetComponent<Button>()) return {220, 56};
    if (o.GetComponent<Toggle>()) return {56, 56};
    if (auto* t = o.GetComponent<Text>()) {
        float w = 0.6f * float(t->fontSize) * float(std::max<size_t>(t->text().size(), 1));
        return {w, 1.3f * float(t->fontSize)};
    }
    return {96, 96};
}

bool TakesPointer(const SceneObject& o) {
    if (auto* b = o.GetComponent<Button>()) return b->IsActiveAndEnabled() && b->interactable;
    if (auto* t = o.GetComponent<Toggle>()) return t->IsActiveAndEnabled() && t->interactable;
    if (auto* e = o.GetComponent<EventTrigger>()) return e->IsActiveAndEnabled();
    return false;
}

// Canvas groups up the chain: any that is not interactable or lets rays through.
bool GroupsAllow(const SceneObject& o, bool& blocks) {
    blocks = true;
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* g = p->GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) {
            if (!g->blocksRaycasts) blocks = false;
            if (!g->interactable) return false;
        }
    return true;
}

}  // namespace

UiRect WidgetRect(const SceneObject& o, Vec2 canvas) {
    auto* own = o.GetComponent<RectTransform>();
    // A widget without a size of its own (a button's label) fills its parent widget's box,
    // moved by its own position.
    if ((!own || own->size.x <= 0 || own->size.y <= 0) && o.parent() && IsWidget(*o.parent()) &&
        !o.GetComponent<Button>() && !o.GetComponent<Toggle>()) {
        UiRect r = WidgetRect(*o.parent(), canvas);
        Vec2 shift(o.localPosition().x, o.localPosition().y);
        return {r.min + shift, r.max + shift};
    }
    // The outermost box of the chain anchors everything in it, so a panel's contents move
    // with the panel.
    Vec2 anchor{0.5f, 0.5f};
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* r = p->GetComponent<RectTransform>()) anchor = r->anchor;
    Vec2 pivot = own ? own->pivot : Vec2(0.5f);
    Vec2 size = own ? own->size : Vec2(0);
    if (size.x <= 0 || size.y <= 0) size = DefaultSize(o);
    Vec3 p = o.position();
    Vec2 at = anchor * canvas + Vec2(p.x, p.y);
    UiRect rect;
    rect.min = at - pivot * size;
    rect.max = rect.min + size;
    return rect;
}

float WidgetAlpha(const SceneObject& o) {
    float a = 1;
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* g = p->GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) a *= g->alpha;
    return std::clamp(a, 0.0f, 1.0f);
}

namespace {

// The widgets that stop the pointer, in scene order (the last is on top), with their boxes.
std::vector<std::pair<SceneObject*, UiRect>> Blockers(World& world, Vec2 canvas) {
    std::vector<std::pair<SceneObject*, UiRect>> out;
    world.ForEachObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || (!o.GetComponent<Image>() && !TakesPointer(o))) return;
        bool blocks;
        GroupsAllow(o, blocks);
        if (blocks) out.emplace_back(&o, WidgetRect(o, canvas));
    });
    return out;
}

// The last widget in scene order under the point is on top; the pointer goes to it or to
// the nearest parent that takes it (a label on a button clicks the button).
SceneObject* TopAt(const std::vector<std::pair<SceneObject*, UiRect>>& blockers, Vec2 point) {
    SceneObject* top = nullptr;
    for (auto& [o, rect] : blockers)
        if (rect.Contains(point)) top = o;
    for (SceneObject* o = top; o; o = o->parent()) {
        bool blocks;
        if (TakesPointer(*o)) return GroupsAllow(*o, blocks) ? o : nullptr;
    }
    return nullptr;
}

}  // namespace

SceneObject* HitTest(World& world, Vec2 point, Vec2 canvas) {
    return TopAt(Blockers(world, canvas), point);
}

std::vector<SceneObject*> ClickableWidgets(World& world, Vec2 canvas) {
    auto blockers = Blockers(world, canvas);
    std::vector<SceneObject*> out;
    for (auto& [o, rect] : blockers)
        if ((o->GetComponent<Button>() || o->GetComponent<Toggle>()) &&
            TopAt(blockers, rect.Center()) == o && WidgetAlpha(*o) > 0)
            out.push_back(o);
    return out;
}

}  // namespace kerb
