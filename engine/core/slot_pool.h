#pragma once
// Slots with generations for everything the world hands out ids to (scene objects,
// components, delayed calls, routines): a freed slot goes to the next item made, and its
// generation moves on so that an id of the old item no longer matches. Slot 0 is never
// handed out, so that a zero id is always empty.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kerb::detail {

template <class T, uint32_t GenBits = 32>
class SlotPool {
  public:
    SlotPool() { Acquire(); }  // slot 0, never handed out again

    // A slot for a new item: a freed one when there is one. The item there is the last
    // user's (or a new T): the caller sets it.
    uint32_t Acquire() {
        if (!free_.empty()) {
            uint32_t i = free_.back();
            free_.pop_back();
            return i;
        }
        if (size_ == pages_.size() * kPage) pages_.push_back(std::make_unique<Slot[]>(kPage));
        return size_++;
    }
    // The slot's ids stop matching; the slot is free for the next item.
    void Release(uint32_t i) {
        Slot& s = At(i);
        s.gen = (s.gen + 1) & kGenMask;
        if (s.gen == 0) s.gen = 1;  // 0 is the empty id
        free_.push_back(i);
    }
    // True when no slot is free and the next one would be past `lastIndex`.
    bool Full(uint32_t lastIndex) const { return free_.empty() && size_ > lastIndex; }

    bool Holds(uint32_t i, uint32_t gen) const { return i < size_ && At(i).gen == gen; }
    uint32_t gen(uint32_t i) const { return At(i).gen; }
    T& operator[](uint32_t i) { return At(i).item; }
    const T& operator[](uint32_t i) const { return At(i).item; }
    size_t size() const { return size_; }  // slot 0 included

  private:
    static constexpr uint32_t kGenMask = GenBits >= 32 ? ~0u : (1u << GenBits) - 1;
    // Pages of slots rather than one array: a table that doubled would leave up to half of
    // itself unused (a world of 36,000 objects held room for 65,536), and slots never move.
    static constexpr uint32_t kPageBits = 10;
    static constexpr uint32_t kPage = 1u << kPageBits;
    struct Slot {
        T item{};
        uint32_t gen = 1;
    };
    Slot& At(uint32_t i) { return pages_[i >> kPageBits][i & (kPage - 1)]; }
    const Slot& At(uint32_t i) const { return pages_[i >> kPageBits][i & (kPage - 1)]; }
    std::vector<std::unique_ptr<Slot[]>> pages_;
    uint32_t size_ = 0;
    std::vector<uint32_t> free_;
};

}  // namespace kerb::detail
