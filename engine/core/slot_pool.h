#pragma once
// Slots with generations for everything the world hands out ids to (scene objects,
// components, delayed calls, routines): a freed slot goes to the next item made, and its
// generation moves on so that an id of the old item no longer matches. Slot 0 is never
// handed out, so that a zero id is always empty.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kerb::detail {

template <class T, uint32_t GenBits = 32>
class SlotPool {
  public:
    SlotPool() { slots_.emplace_back(); }

    // A slot for a new item: a freed one when there is one. The item there is the last
    // user's (or a new T): the caller sets it.
    uint32_t Acquire() {
        if (!free_.empty()) {
            uint32_t i = free_.back();
            free_.pop_back();
            return i;
        }
        slots_.emplace_back();
        return uint32_t(slots_.size() - 1);
    }
    // The slot's ids stop matching; the slot is free for the next item.
    void Release(uint32_t i) {
        Slot& s = slots_[i];
        s.gen = (s.gen + 1) & kGenMask;
        if (s.gen == 0) s.gen = 1;  // 0 is the empty id
        free_.push_back(i);
    }
    // True when no slot is free and the next one would be past `lastIndex`.
    bool Full(uint32_t lastIndex) const { return free_.empty() && slots_.size() > lastIndex; }

    bool Holds(uint32_t i, uint32_t gen) const { return i < slots_.size() && slots_[i].gen == gen; }
    uint32_t gen(uint32_t i) const { return slots_[i].gen; }
    T& operator[](uint32_t i) { return slots_[i].item; }
    const T& operator[](uint32_t i) const { return slots_[i].item; }
    size_t size() const { return slots_.size(); }  // slot 0 included

  private:
    static constexpr uint32_t kGenMask = GenBits >= 32 ? ~0u : (1u << GenBits) - 1;
    struct Slot {
        T item{};
        uint32_t gen = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace kerb::detail
