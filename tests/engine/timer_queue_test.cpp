// The timer queue against a plain model: due order, ties in push order, this frame's pushes
// held for the next one, and all of it across the push counter running out.
#include "engine/core/timer_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace kerb::detail {
namespace {

struct Queued {
    double due;
    uint64_t order;  // push order
    uint32_t id;
    bool routine;
};

// Frames of a game: each takes what is due, and every timer taken asks again, some at once
// (due now: next frame), some in ties, some out of order, some asleep for a while. Returns
// the queue's push counter at the end.
uint32_t PlayAgainstModel(uint32_t firstSeq) {
    TimerQueue q(firstSeq);
    std::vector<Queued> model;
    uint64_t order = 0;
    uint32_t nextId = 1;
    std::mt19937 rng(7);
    double now = 0;
    auto push = [&](double due) {
        bool routine = nextId % 3 == 0;
        q.push(due, nextId, routine);
        model.push_back({due, order++, nextId++, routine});
    };
    auto delay = [&]() -> double {
        switch (rng() % 5) {
            case 0: return 0;                    // due at once: waits for the next frame
            case 1: return 0.25;                 // ties
            case 2: return double(rng() % 100) / 64;
            case 3: return 0.016;
            default: return 3.0;                 // asleep for 192 frames
        }
    };
    for (int i = 0; i < 2000; ++i)
        push(now + delay());
    for (int frame = 0; frame < 300; ++frame) {
        now += 1.0 / 64;
        q.BeginFrame();
        uint64_t mark = order;
        std::vector<Queued> due;
        for (const Queued& m : model)
            if (m.due <= now && m.order < mark) due.push_back(m);
        std::stable_sort(due.begin(), due.end(), [](const Queued& a, const Queued& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        std::erase_if(model, [&](const Queued& m) { return m.due <= now && m.order < mark; });

        std::vector<TimerEntry> batch;
        size_t taken = 0;
        while (q.TakeDue(now, batch))
            for (const TimerEntry& e : batch) {
                if (taken == due.size()) {
                    ADD_FAILURE() << "frame " << frame << ": more than was due";
                    return q.pushCount();
                }
                EXPECT_EQ(e.id(), due[taken].id) << "frame " << frame << ", timer " << taken;
                EXPECT_EQ(e.routine(), due[taken].routine);
                EXPECT_EQ(e.due, due[taken].due);
                ++taken;
                push(now + delay());
            }
        EXPECT_EQ(taken, due.size()) << "frame " << frame;
    }
    return q.pushCount();
}

TEST(TimerQueue, RunsInDueOrderWithTiesInPushOrder) {
    EXPECT_GT(PlayAgainstModel(0), 10000u);  // enough traffic to have mattered
}

TEST(TimerQueue, RenumberingWhenThePushCounterRunsOutKeepsTheOrder) {
    uint32_t first = (uint32_t(1) << 31) - 6000;  // runs out about halfway
    EXPECT_LT(PlayAgainstModel(first), first) << "the counter never ran out";
}

}  // namespace
}  // namespace kerb::detail
