#include "engine/core/timer_queue.h"

#include <algorithm>

namespace kerb::detail {

void TimerQueue::PushSlow(double due, uint64_t key) {
    const TimerEntry e{due, key};
    // Tails ascend and `e` comes after every entry of equal due, so the run to extend is the
    // last one whose tail is due no later than `e`; extending it keeps the tails in order.
    auto it = std::upper_bound(byTail_.begin(), byTail_.end(), e.due,
                               [](double due, const Run* r) { return due < r->items.back().due; });
    if (it != byTail_.begin()) {
        last_ = *(it - 1);
        last_->items.push_back(e);
        lastTail_ = e.due;
        nextTail_ =
            it == byTail_.end() ? std::numeric_limits<double>::infinity() : (*it)->items.back().due;
        return;
    }
    // Earlier than every tail: a new run, first in tail order.
    Run* r;
    if (!spare_.empty()) {
        r = spare_.back();
        spare_.pop_back();
    } else {
        owned_.push_back(std::make_unique<Run>());
        r = owned_.back().get();
    }
    r->items.push_back(e);
    nextTail_ = byTail_.empty() ? std::numeric_limits<double>::infinity()
                                : byTail_.front()->items.back().due;
    byTail_.insert(byTail_.begin(), r);
    last_ = r;
    lastTail_ = e.due;
    heap_.push_back(r);
    SiftUp(heap_.size() - 1);
    top_ = heap_[0];
}

// The counter ran out: the queued entries take the numbers 0, 1, ... in their push order, which
// keeps every tie and the frame's mark as they were.
void TimerQueue::Renumber() {
    std::vector<TimerEntry*> queued;
    for (Run* r : heap_)
        for (std::size_t i = r->head; i < r->items.size(); ++i)
            queued.push_back(&r->items[i]);
    std::sort(queued.begin(), queued.end(),
              [](const TimerEntry* a, const TimerEntry* b) { return a->key < b->key; });
    constexpr uint64_t kLow = (uint64_t(1) << kSeqShift) - 1;
    uint32_t mark = 0;
    for (uint32_t i = 0; i < queued.size(); ++i) {
        uint64_t& key = queued[i]->key;
        if (uint32_t(key >> kSeqShift) < frameSeq_) mark = i + 1;
        key = (uint64_t(i) << kSeqShift) | (key & kLow);
    }
    frameSeq_ = mark;
    seq_ = uint32_t(queued.size());
}

std::size_t TimerQueue::TakeDue(double now, std::vector<TimerEntry>& out) {
    out.clear();
    if (!top_) return 0;
    const uint64_t seqLimit = uint64_t(frameSeq_) << kSeqShift;
    const TimerEntry* other = nullptr;  // the earliest head among the other runs
    if (heap_.size() > 1) {
        other = &heap_[1]->Head();
        if (heap_.size() > 2 && Before(heap_[2]->Head(), *other)) other = &heap_[2]->Head();
    }
    // A run ascends in due and in push order, so what is due is a prefix of it: most often
    // the whole run, told by its tail alone, else found by halving rather than read through.
    auto due = [&](const TimerEntry& t) {
        return t.due <= now && t.key < seqLimit && (!other || Before(t, *other));
    };
    Run* r = top_;
    auto items = r->items.begin();
    std::size_t from = r->head, n = r->items.size(), to = n;
    if (!due(items[std::ptrdiff_t(n - 1)]))
        to = std::size_t(std::partition_point(items + std::ptrdiff_t(from),
                                              items + std::ptrdiff_t(n - 1), due) -
                         items);
    if (to == from) return 0;
    if (from == 0 && to == n) {
        // The whole run (a frame's worth of timers, usually): hand its storage over rather than
        // copy it; the run takes the batch's old storage and is dropped as empty below.
        out.swap(r->items);
        r->items.clear();
        r->head = 0;
    } else {
        out.assign(r->items.begin() + std::ptrdiff_t(from), r->items.begin() + std::ptrdiff_t(to));
        r->head = to;
    }
    Settle();
    return to - from;
}

void TimerQueue::Settle() {
    Run* r = heap_[0];
    if (r->head < r->items.size()) {
        // Drop the consumed front now and then: amortised, and the run stays contiguous.
        if (r->head >= kCompactAt && r->head * 2 >= r->items.size()) {
            r->items.erase(r->items.begin(), r->items.begin() + std::ptrdiff_t(r->head));
            r->head = 0;
        }
        SiftDown(0);
    } else {
        r->items.clear();
        r->head = 0;
        spare_.push_back(r);
        byTail_.erase(std::find(byTail_.begin(), byTail_.end(), r));
        if (last_ == r) last_ = nullptr;  // the next push looks its run up
        heap_[0] = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) SiftDown(0);
    }
    top_ = heap_.empty() ? nullptr : heap_[0];
}

void TimerQueue::SiftUp(std::size_t i) {
    while (i > 0) {
        std::size_t p = (i - 1) / 2;
        if (!RunBefore(heap_[i], heap_[p])) break;
        std::swap(heap_[i], heap_[p]);
        i = p;
    }
}

void TimerQueue::SiftDown(std::size_t i) {
    std::size_t n = heap_.size();
    for (;;) {
        std::size_t l = 2 * i + 1, best = i;
        if (l < n && RunBefore(heap_[l], heap_[best])) best = l;
        if (l + 1 < n && RunBefore(heap_[l + 1], heap_[best])) best = l + 1;
        if (best == i) return;
        std::swap(heap_[i], heap_[best]);
        i = best;
    }
}

}  // namespace kerb::detail
