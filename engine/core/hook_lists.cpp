#include "engine/core/hook_lists.h"

namespace kerb::detail {

HookLists::Group& HookLists::GroupOf(Component* c) {
    if (c->hookGroup_ < groups_.size() && groups_[c->hookGroup_].type == c->type_)
        return groups_[c->hookGroup_];
    // First listing of this component: few types, seen once each.
    uint16_t g = 0;
    while (g < groups_.size() && groups_[g].type != c->type_)
        ++g;
    if (g == groups_.size()) groups_.emplace_back().type = c->type_;
    c->hookGroup_ = g;
    return groups_[g];
}

void HookLists::Add(List list, Component* c) {
    if (c->listIndex_[list] >= 0) return;
    auto& items = GroupOf(c).items[list];
    c->listIndex_[list] = int32_t(items.size());
    items.push_back(c);
}

void HookLists::Remove(List list, Component* c) {
    int32_t i = c->listIndex_[list];
    if (i < 0) return;
    Group& g = groups_[c->hookGroup_];
    g.items[list][size_t(i)] = nullptr;
    g.holes[list]++;
    c->listIndex_[list] = -1;
}

void HookLists::Compact() {
    for (int w : walking_)
        if (w) return;
    bool emptied = false;
    for (Group& g : groups_)
        for (int l = 0; l < kCount; ++l) {
            if (!g.holes[l]) continue;
            auto& items = g.items[l];
            size_t w = 0;
            for (Component* c : items)
                if (c) {
                    c->listIndex_[l] = int32_t(w);
                    items[w++] = c;
                }
            items.resize(w);
            g.holes[l] = 0;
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
        if (g.items[kUpdate].empty() && g.items[kLate].empty() && g.items[kFixed].empty())
            continue;
        if (w != r) {
            for (auto& items : g.items)
                for (Component* c : items)
                    c->hookGroup_ = uint16_t(w);
            groups_[w] = std::move(g);
        }
        ++w;
    }
    groups_.resize(w);
}

}  // namespace kerb::detail
