/*
 * Searches the object tree depth first, each parent before its children and the roots in the order
 * given, passing over destroyed objects with all below them. Searches by bare name or tag also
 * pass over inactive branches; a path may lead through inactive objects, and Find then tests only
 * the object it ends at.
 */
#include "engine/core/lookup.h"

#include "engine/core/scene_object.h"

namespace kerb::detail {

void ForEachObject(const std::vector<SceneObject*>& roots,
                   const std::function<void(SceneObject&)>& fn) {
    std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
        if (o->IsDestroyed()) return;
        fn(*o);
        // Goes by index and reads the size anew at each step, since fn may add children during the
        // walk.
        for (size_t i = 0; i < o->children().size(); ++i)
            walk(o->children()[i]);
    };
    for (size_t i = 0; i < roots.size(); ++i)
        walk(roots[i]);
}

namespace {
SceneObject* FindActiveByName(SceneObject* o, std::string_view name) {
    if (!o->ActiveInHierarchy() || o->IsDestroyed()) return nullptr;
    if (o->name() == name) return o;
    for (auto* c : o->children())
        if (auto* f = FindActiveByName(c, name)) return f;
    return nullptr;
}
SceneObject* FindActiveByTag(SceneObject* o, std::string_view tag) {
    if (!o->ActiveInHierarchy() || o->IsDestroyed()) return nullptr;
    if (o->tag() == tag) return o;
    for (auto* c : o->children())
        if (auto* f = FindActiveByTag(c, tag)) return f;
    return nullptr;
}
}  // namespace

SceneObject* Find(const std::vector<SceneObject*>& roots, std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        SceneObject* o = FindAny(roots, name);
        return o && o->ActiveInHierarchy() ? o : nullptr;
    }
    for (auto* r : roots)
        if (auto* f = FindActiveByName(r, name)) return f;
    return nullptr;
}

SceneObject* FindAny(const std::vector<SceneObject*>& roots, std::string_view path) {
    auto slash = path.find('/');
    // With "car/wheel/rim" the root must be named "car" and "wheel/rim" is looked up below it;
    // without a slash substr takes the whole path.
    std::string_view first = path.substr(0, slash);
    for (auto* r : roots) {
        if (r->IsDestroyed() || r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        // Roots may share a name, so a failed lookup under one goes on to the next.
        if (auto* f = r->Find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

SceneObject* FindWithTag(const std::vector<SceneObject*>& roots, std::string_view tag) {
    for (auto* r : roots)
        if (auto* f = FindActiveByTag(r, tag)) return f;
    return nullptr;
}

std::vector<SceneObject*> FindAllWithTag(const std::vector<SceneObject*>& roots,
                                         std::string_view tag) {
    std::vector<SceneObject*> out;
    ForEachObject(roots, [&](SceneObject& o) {
        // ForEachObject visits inactive objects as well, so activity is tested here.
        if (o.ActiveInHierarchy() && o.tag() == tag) out.push_back(&o);
    });
    return out;
}

}  // namespace kerb::detail
