#pragma once
// The components a frame calls, one contiguous list per per-frame hook (update, after
// update, physics step): a frame visits only live components whose type has the hook, so
// ten thousand that do not update cost nothing. Entries added during a walk wait for the
// next walk; removed ones leave holes, closed between frames.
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

    void Add(List list, Component* c);
    void Remove(List list, Component* c);
    void RemoveAll(Component* c) {
        for (int l = 0; l < kCount; ++l)
            Remove(List(l), c);
    }
    // Closes the holes; does nothing while a list is walked.
    void Compact();

    template <List L>
    void Run() {
        auto& items = lists_[L].items;
        ++walking_;
        // Read through data(): a hook may add entries and so move the storage.
        constexpr size_t kAhead = 8;  // components live all over the heap: fetch them early
        for (size_t i = 0, n = items.size(); i < n; ++i) {
            if (i + kAhead < n)
                if (Component* ahead = items.data()[i + kAhead]) PrefetchComponent(ahead);
            Component* c = items.data()[i];
            if (!c) continue;
            if constexpr (L == kUpdate)
                c->OnUpdate();
            else if constexpr (L == kLate)
                c->OnLateUpdate();
            else
                c->OnFixedUpdate();
        }
        --walking_;
    }

  private:
    struct HookList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    HookList lists_[kCount];
    int walking_ = 0;  // > 0 while a list is walked
};

}  // namespace kerb::detail
