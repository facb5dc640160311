/*
 * Keeps the per-type groups of components that Run walks. A listed component stores its group and
 * its place there, so Remove needs no search: it leaves a null behind, and Compact later closes
 * the gaps and rewrites the stored places. Compact holds off during a walk because walks go by
 * index.
 */
#include "engine/core/hook_lists.h"

#include "engine/core/type_registry.h"

namespace kerb::detail {

HookLists::Group& HookLists::GroupOf(Component* c) {
    // The type is compared too, because DropEmptyGroups may have given this index to another type
    // while the component was unlisted.
    if (c->hookGroup_ < groups_.size() && groups_[c->hookGroup_].type == c->type_)
        return groups_[c->hookGroup_];
    // First listing of this component: few types, seen once each.
    uint16_t g = 0;
    while (g < groups_.size() && groups_[g].type != c->type_)
        ++g;
    if (g == groups_.size()) {
        Group& group = groups_.emplace_back();
        group.type = c->type_;
        uint32_t h = c->type_->hooks();
        group.lists = (h & kHookUpdate ? 1u << kUpdate : 0) |
                      (h & kHookLateUpdate ? 1u << kLate : 0) |
                      (h & kHookFixedUpdate ? 1u << kFixed : 0);
    }
    c->hookGroup_ = g;
    return groups_[g];
}

void HookLists::Add(Component* c) {
    if (c->listIndex_ >= 0) return;
    auto& items = GroupOf(c).items;
    c->listIndex_ = int32_t(items.size());
    items.push_back(c);
}

void HookLists::Remove(Component* c) {
    int32_t i = c->listIndex_;
    if (i < 0) return;
    // The stored index needs no check here: a group with entries is not dropped, and moving it
    // updates its components.
    Group& g = groups_[c->hookGroup_];
    g.items[size_t(i)] = nullptr;
    g.holes++;
    c->listIndex_ = -1;
}

void HookLists::Compact() {
    for (int w : walking_)
        if (w) return;
    bool emptied = false;
    for (Group& g : groups_) {
        if (!g.holes) continue;
        size_t w = 0;
        for (Component* c : g.items)
            if (c) {
                c->listIndex_ = int32_t(w);
                g.items[w++] = c;
            }
        g.items.resize(w);
        g.holes = 0;
        emptied |= w == 0;
    }
    if (emptied) DropEmptyGroups();
}

void HookLists::DropEmptyGroups() {
    // A type with nothing listed gives up its place: a scene loaded later orders its types
    // as they come, whatever was loaded before.
    size_t w = 0;
    for (size_t r = 0; r < groups_.size(); ++r) {
        Group& g = groups_[r];
        if (g.items.empty()) continue;
        // Groups slide down in order: with 3, 0 and 2 entries, the third moves from index 2 to 1
        // and its two components are told.
        if (w != r) {
            for (Component* c : g.items)
                c->hookGroup_ = uint16_t(w);
            groups_[w] = std::move(g);
        }
        ++w;
    }
    groups_.resize(w);
}

}  // namespace kerb::detail
