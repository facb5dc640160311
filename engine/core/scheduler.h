#pragma once
// One world's delayed calls (by operation name, once or repeating) and step routines
// (coroutines waiting for game time, real time, the next frame or a child routine). Each
// frame, what is due runs in due order; calls and routines end with their component.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/name.h"
#include "engine/core/routine.h"
#include "engine/core/timer_queue.h"

namespace kerb {

class Component;
struct Clock;
struct OpInfo;

namespace detail {

class Scheduler {
  public:
    // Game and real time come from the world's clock. A component's calls and routines end
    // before it does (CancelInvokes, StopRoutines), so records hold it by pointer.
    explicit Scheduler(const Clock& clock) : clock_(clock) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Timers made from here on wait at least for the next frame.
    void BeginFrame() {
        timers_.BeginFrame();
        realtimeTimers_.BeginFrame();
    }
    // Routines waiting for this frame, then due calls and routine waits in due order.
    void RunDue();
    // Frees the frames of routines still running (a world's teardown).
    void EndAll();

    void ScheduleInvoke(Component& c, Name op, float delay, float rate);
    void CancelInvokes(Component& c, const Name* op);
    bool HasInvoke(const Component& c, Name op) const;
    uint32_t StartRoutine(Component& c, Routine r, uint64_t nameHash);
    void StopRoutine(Component& c, uint32_t id);
    void StopRoutines(Component& c, const uint64_t* nameHash);
    size_t routineCount() const { return liveRoutines_; }

  private:
    using TimerEntry = detail::TimerEntry;  // id: index into invokes_ or routine id
    // Links of a component's ring of pending calls or running routines (record indices).
    struct Link {
        uint32_t prev = 0, next = 0;
    };
    // A delayed call. Its queue entry owns it: a cancelled one stays until that entry comes
    // up, so an entry never finds another call in its place and needs no generation.
    struct InvokeRecord {
        Component* target = nullptr;  // none once cancelled (its component ended, or asked)
        const OpInfo* op = nullptr;   // found when scheduled (a type's table never changes)
        float rate = -1;
        Link link;
    };
    // What a resume reads, apart from the rest, so that a frame's resumes read 24 bytes each
    // and write none of them.
    struct RoutineSlot {
        Routine::Handle handle;      // none: the slot is free
        Component* owner = nullptr;  // none once asked to stop while it runs
        uint32_t gen = 1;
        bool stopRequested = false;
    };
    struct RoutineTies {
        uint64_t nameHash = 0;
        uint32_t parent = 0;  // routine waiting for this one to end (0: none)
        uint32_t child = 0;   // routine this one waits for (0: none)
        Link link;
    };
    struct NextFrameEntry {
        uint32_t id;
        uint32_t frame;  // the low bits of the frame it was asked in
    };
    // A routine's id holds its slot and, above kRoutineIndexBits, the slot's generation.
    static constexpr uint32_t kRoutineIndexBits = 20;
    static constexpr uint32_t kRoutineIndexMask = (1u << kRoutineIndexBits) - 1;
    static constexpr uint32_t kRoutineGenMask = (1u << (32 - kRoutineIndexBits)) - 1;

    uint32_t NewRoutineRecord(Component& c, Routine::Handle h, uint64_t nameHash);
    void Resume(uint32_t id);
    void ResumeRoutine(uint32_t id);
    void AfterResume(uint32_t id);
    void EndRoutine(uint32_t id, bool resumeParent);
    void DetachRoutine(uint32_t idx);
    void PushTimer(double due, uint32_t id, bool routine, bool realtime);
    void PrefetchRecord(uint32_t id, bool routine) const;
    void PrefetchTarget(uint32_t id, bool routine) const;
    void RunInvoke(const TimerEntry& e);
    void FreeInvoke(uint32_t id);
    void CancelInvoke(uint32_t id);
    RoutineSlot* Record(uint32_t id);
    bool Executing(uint32_t idx) const {
        for (uint32_t i : executing_)
            if (i == idx) return true;
        return false;
    }

    const Clock& clock_;
    TimerQueue timers_;
    TimerQueue realtimeTimers_;
    std::vector<InvokeRecord> invokes_{1};  // slot 0 is never used: 0 ends a ring
    std::vector<uint32_t> freeInvokes_;
    std::vector<RoutineSlot> routines_{1};
    std::vector<RoutineTies> ties_{1};  // beside routines_
    std::vector<uint32_t> freeRoutines_;
    std::vector<NextFrameEntry> nextFrameRoutines_;
    std::vector<NextFrameEntry> nextFrameScratch_;  // the list being resumed
    std::vector<uint32_t> executing_;  // slots of the routines whose step runs, innermost last
    size_t liveRoutines_ = 0;
    std::vector<TimerEntry> timerBatch_;  // due timers being run (kept for its storage)
};

}  // namespace detail
}  // namespace kerb
