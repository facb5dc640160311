#pragma once
// Delayed calls and routine waits, earliest due first (ties in push order).
//
// Timers mostly arrive in due order: many routines waiting the same time, repeating calls,
// a frame's waits all later than the last frame's. So entries go to the tail of sorted runs
// (the run with the latest tail not after the entry, as in patience sorting) and only the
// runs' heads are compared. Steady play has one run or a few: a push or a pop touches
// contiguous memory and costs the same with ten or a hundred thousand sleeping timers, where
// one binary heap over every entry paid a branchy sift of log n levels per pop. The run
// holding the earliest entry and the run pushed to last are kept at hand, so that the usual
// push and pop are a few loads, not a walk through the tables.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kerb::detail {

struct TimerEntry {
    double due;
    uint64_t seq;  // push order: breaks ties and tells this frame's timers from older ones
    uint32_t id;
    bool routine;
    bool realtime;
};

class TimerQueue {
  public:
    bool empty() const { return top_ == nullptr; }
    const TimerEntry& top() const { return top_->items[top_->head]; }
    // An entry `k` places after the top in its run (likely among the next to come), to
    // prefetch what it will touch; nullptr past the run's end.
    const TimerEntry* peek(std::size_t k) const {
        return top_->head + k < top_->items.size() ? &top_->items[top_->head + k] : nullptr;
    }
    // `seq` must be larger than that of every entry pushed before.
    [[gnu::always_inline]] void push(double due, uint64_t seq, uint32_t id, bool routine,
                                     bool realtime) {
        // The run pushed to last is still the one while no later run's tail is due by then.
        if (last_ && last_->items.back().due <= due && due < nextTail_) {
            last_->items.push_back({due, seq, id, routine, realtime});
            return;
        }
        PushSlow({due, seq, id, routine, realtime});
    }
    // Moves to `out` (cleared first) the entries that come next and are due: those of the top
    // run up to `now`, pushed before `seqLimit`, and before every other run's head, so that
    // the caller walks a plain list. Returns how many.
    std::size_t TakeDue(double now, uint64_t seqLimit, std::vector<TimerEntry>& out);
    void pop() {
        Run* r = top_;
        ++r->head;
        // Still the only run, not due for compaction: nothing else to do (most pops).
        if (heap_.size() == 1 && r->head < r->items.size() &&
            (r->head < kCompactAt || r->head * 2 < r->items.size()))
            return;
        Settle();
    }

  private:
    struct Run {
        std::vector<TimerEntry> items;
        std::size_t head = 0;
        const TimerEntry& Head() const { return items[head]; }
    };
    static constexpr std::size_t kCompactAt = 256;
    static bool Before(const TimerEntry& a, const TimerEntry& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    }
    static bool RunBefore(const Run* a, const Run* b) { return Before(a->Head(), b->Head()); }
    void PushSlow(const TimerEntry& e);
    void Settle();  // after the top run's head moved on
    void SiftUp(std::size_t i);
    void SiftDown(std::size_t i);

    std::vector<std::unique_ptr<Run>> owned_;  // every run, at a fixed address
    std::vector<Run*> spare_;                  // empty runs, kept for their capacity
    std::vector<Run*> byTail_;                 // live runs, tails in ascending order
    std::vector<Run*> heap_;                   // live runs, a min-heap on their heads
    Run* top_ = nullptr;                       // heap_[0]
    Run* last_ = nullptr;                      // the run pushed to last, while it is live
    double nextTail_ = 0;  // due of the tail of the run after last_ in byTail_ (or +inf)
};

}  // namespace kerb::detail
