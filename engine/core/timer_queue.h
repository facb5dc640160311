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

// Sixteen bytes, so that a frame's due timers stream through as few lines as possible.
struct TimerEntry {
    double due;
    // Push order above the routine flag and the record id: one compare breaks ties and tells
    // this frame's timers from older ones.
    uint64_t key;
    uint32_t id() const { return uint32_t(key); }
    bool routine() const { return (key >> 32) & 1; }
};

class TimerQueue {
  public:
    // `firstSeq` only for tests that bring the renumbering near.
    explicit TimerQueue(uint32_t firstSeq = 0) : seq_(firstSeq) {}
    bool empty() const { return top_ == nullptr; }
    [[gnu::always_inline]] void push(double due, uint32_t id, bool routine) {
        if (seq_ == kSeqEnd) [[unlikely]]
            Renumber();
        uint64_t key = (uint64_t(seq_++) << kSeqShift) | (uint64_t(routine) << 32) | id;
        // The run pushed to last is still the one while no later run's tail is due by then.
        if (last_ && lastTail_ <= due && due < nextTail_) {
            last_->items.push_back({due, key});
            lastTail_ = due;
            return;
        }
        // By value: an entry built in memory and copied whole stalls the store forwarding.
        PushSlow(due, key);
    }
    // What is pushed from here on is not due before the next call.
    void BeginFrame() { frameSeq_ = seq_; }
    // Moves to `out` (cleared first) the entries that come next and are due: those of the top
    // run up to `now`, pushed before the last BeginFrame, and before every other run's head,
    // so that the caller walks a plain list. Returns how many.
    std::size_t TakeDue(double now, std::vector<TimerEntry>& out);
    // Entries pushed so far; the counter starts again from the queue's size when it runs out.
    uint32_t pushCount() const { return seq_; }

  private:
    struct Run {
        std::vector<TimerEntry> items;
        std::size_t head = 0;
        const TimerEntry& Head() const { return items[head]; }
    };
    static constexpr int kSeqShift = 33;
    static constexpr uint32_t kSeqEnd = uint32_t(1) << (64 - kSeqShift);
    static constexpr std::size_t kCompactAt = 256;
    static bool Before(const TimerEntry& a, const TimerEntry& b) {
        return a.due != b.due ? a.due < b.due : a.key < b.key;
    }
    static bool RunBefore(const Run* a, const Run* b) { return Before(a->Head(), b->Head()); }
    void PushSlow(double due, uint64_t key);
    void Renumber();
    void Settle();  // after the top run's head moved on
    void SiftUp(std::size_t i);
    void SiftDown(std::size_t i);

    std::vector<std::unique_ptr<Run>> owned_;  // every run, at a fixed address
    std::vector<Run*> spare_;                  // empty runs, kept for their capacity
    std::vector<Run*> byTail_;                 // live runs, tails in ascending order
    std::vector<Run*> heap_;                   // live runs, a min-heap on their heads
    Run* top_ = nullptr;                       // heap_[0]
    Run* last_ = nullptr;                      // the run pushed to last, while it is live
    double lastTail_ = 0;  // due of last_'s tail
    double nextTail_ = 0;  // due of the tail of the run after last_ in byTail_ (or +inf)
    uint32_t seq_;
    uint32_t frameSeq_ = 0;
};

}  // namespace kerb::detail
