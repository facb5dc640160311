#include "engine/core/hook_lists.h"

namespace kerb::detail {

void HookLists::Add(List list, Component* c) {
    if (c->listIndex_[list] >= 0) return;
    c->listIndex_[list] = int32_t(lists_[list].items.size());
    lists_[list].items.push_back(c);
}

void HookLists::Remove(List list, Component* c) {
    int32_t i = c->listIndex_[list];
    if (i < 0) return;
    lists_[list].items[size_t(i)] = nullptr;
    lists_[list].holes++;
    c->listIndex_[list] = -1;
}

void HookLists::Compact() {
    if (walking_) return;
    for (int l = 0; l < kCount; ++l) {
        auto& L = lists_[l];
        if (!L.holes) continue;
        size_t w = 0;
        for (size_t r = 0; r < L.items.size(); ++r)
            if (Component* c = L.items[r]) {
                c->listIndex_[l] = int32_t(w);
                L.items[w++] = c;
            }
        L.items.resize(w);
        L.holes = 0;
    }
}

}  // namespace kerb::detail
