#pragma once
// The components a frame calls for each per-frame hook (update, after update, physics step),
// grouped by type: a walk calls one type's hooks in a row, so the call target repeats and is
// predicted whatever order the components were made in. Only live components whose type has
// a per-frame hook are listed, so ten thousand that do not update cost nothing. A type's
// components are listed once for all its per-frame hooks (they all have the same ones): each
// walk goes through the groups whose type has its hook. Types run in the order they were
// first listed since they last had nothing listed, components of one type in the order they
// were listed. Entries added during a walk wait for the next walk; removed ones leave holes,
// closed between frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"

namespace kerb::detail {

// A component's own fields start past the base's bookkeeping: fetch both lines.
inline void PrefetchComponent(const Component* c) {
    __builtin_prefetch(c);
    __builtin_prefetch(reinterpret_cast<const char*>(c) + 64);
}

class HookLists {
  public:
    enum List { kUpdate, kLate, kFixed, kCount };

    // For every per-frame hook of its type; the type has at least one.
    void Add(Component* c);
    void Remove(Component* c);
    // Closes the holes; does nothing while a list is walked.
    void Compact();

    template <List L>
    void Run() {
        // What is listed now runs; what a hook lists meanwhile waits for the next walk.
        if (walking_[L]++ == 0)
            for (Group& g : groups_)
                g.walkEnd[L] = g.lists & (1u << L) ? g.items.size() : 0;
        for (size_t gi = 0, gn = groups_.size(); gi < gn; ++gi) {
            // Read through the group each time: a hook may add types or entries and so move
            // the storage.
            size_t n = groups_[gi].walkEnd[L];
            constexpr size_t kAhead = 40;  // components live all over the heap: fetch them early
            for (size_t i = 0; i < n; ++i) {
                Component* const* items = groups_[gi].items.data();
                if (i + kAhead < n)
                    if (Component* ahead = items[i + kAhead]) PrefetchComponent(ahead);
                Component* c = items[i];
                if (!c) continue;
                if constexpr (L == kUpdate)
                    c->OnUpdate();
                else if constexpr (L == kLate)
                    c->OnLateUpdate();
                else
                    c->OnFixedUpdate();
            }
        }
        --walking_[L];
    }

  private:
    struct Group {
        const TypeInfo* type = nullptr;
        uint32_t lists = 0;  // bit L: the type has list L's hook
        std::vector<Component*> items;
        size_t holes = 0;
        size_t walkEnd[kCount] = {};  // entries the current walk of each list visits
    };
    Group& GroupOf(Component* c);
    void DropEmptyGroups();
    std::vector<Group> groups_;  // in the order their types were first listed
    int walking_[kCount] = {};   // > 0 while that list is walked
};

}  // namespace kerb::detail
