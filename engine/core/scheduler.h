#pragma once
// One world's delayed calls (by operation name, once or repeating) and step routines
// (coroutines waiting for game time, real time, the next frame or a child routine). Each
// frame, what is due runs in due order; calls and routines end with their component.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/name.h"
#include "engine/core/routine.h"
#include "engine/core/slot_pool.h"
#include "engine/core/timer_queue.h"

namespace kerb {

class Component;
struct Clock;
struct OpInfo;

namespace detail {

class Scheduler {
  public:
    // Game and real time come from the world's clock; the owners of calls and routines are
    // resolved in the world's component slots.
    Scheduler(const Clock& clock, const SlotPool<Component*>& components)
        : clock_(clock), components_(components) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Timers made from here on wait at least for the next frame.
    void BeginFrame() { frameStartSeq_ = timerSeq_; }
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
    struct InvokeRecord {
        SlotId target;
        uint64_t hash = 0;
        const OpInfo* op = nullptr;  // found when scheduled (a type's table never changes)
        std::string name;            // kept only when there is no such operation, for the error
        float rate = -1;
        bool live = false;
    };
    struct RoutineRecord {
        Routine::Handle handle;
        SlotId owner;
        uint64_t nameHash = 0;
        uint32_t parent = 0;  // routine waiting for this one to end (0: none)
        uint32_t child = 0;   // routine this one waits for (0: none)
        bool live = false;
        bool executing = false;
        bool stopRequested = false;
    };
    // A routine's id holds its slot and, above kRoutineIndexBits, the slot's generation.
    static constexpr uint32_t kRoutineIndexBits = 20;
    static constexpr uint32_t kRoutineIndexMask = (1u << kRoutineIndexBits) - 1;

    Component* Resolve(SlotId id) const {
        return components_.Holds(id.index, id.gen) ? components_[id.index] : nullptr;
    }
    uint32_t NewRoutineRecord(Component& c, Routine::Handle h, uint64_t nameHash);
    void ResumeRoutine(uint32_t id);
    void AfterResume(uint32_t id);
    void EndRoutine(uint32_t id, bool resumeParent);
    void PushTimer(double due, uint32_t id, bool routine, bool realtime);
    void PrefetchTimer(const TimerEntry& e) const;
    void RunInvoke(const TimerEntry& e);
    RoutineRecord* Record(uint32_t id);

    const Clock& clock_;
    const SlotPool<Component*>& components_;
    TimerQueue timers_;
    TimerQueue realtimeTimers_;
    uint64_t timerSeq_ = 0;
    uint64_t frameStartSeq_ = 0;
    SlotPool<InvokeRecord> invokes_;
    SlotPool<RoutineRecord, 32 - kRoutineIndexBits> routines_;
    std::vector<std::pair<uint32_t, uint64_t>> nextFrameRoutines_;  // id, frame it was asked in
    std::vector<std::pair<uint32_t, uint64_t>> nextFrameScratch_;   // the list being resumed
    size_t liveRoutines_ = 0;
    std::vector<TimerEntry> timerBatch_;  // due timers being run (kept for its storage)
};

}  // namespace detail
}  // namespace kerb
