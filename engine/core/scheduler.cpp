#include "engine/core/scheduler.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/hook_lists.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace kerb::detail {

namespace {
// How far ahead due timers are prefetched: their records first, then what the records point
// at (coroutine frames, components), which live all over the heap.
constexpr size_t kRecordAhead = 16;
constexpr size_t kTargetAhead = 8;

// A routine's frame: its resume point, promise and locals over a line or two.
void PrefetchFrame(Routine::Handle h) {
    __builtin_prefetch(h.address());
    __builtin_prefetch(static_cast<const char*>(h.address()) + 64);
}

// A component's ring of records, `head` the oldest (0: empty); `link(i)` gives a record's
// links. The ring keeps start order without a list in the component.
template <class LinkOf>
void RingAppend(uint32_t& head, uint32_t i, LinkOf link) {
    if (!head) {
        head = link(i).prev = link(i).next = i;
        return;
    }
    uint32_t tail = link(head).prev;
    link(i).prev = tail;
    link(i).next = head;
    link(tail).next = i;
    link(head).prev = i;
}
template <class LinkOf>
void RingRemove(uint32_t& head, uint32_t i, LinkOf link) {
    auto [prev, next] = link(i);
    if (next == i) {
        head = 0;
        return;
    }
    link(prev).next = next;
    link(next).prev = prev;
    if (head == i) head = next;
}
// Calls `fn(i)` for each record of the ring in order; `fn` may take `i` out of the ring.
template <class LinkOf, class Fn>
void RingEach(uint32_t head, LinkOf link, Fn fn) {
    if (!head) return;
    uint32_t i = head, last = link(head).prev;
    for (;;) {
        uint32_t next = link(i).next;
        bool end = i == last;
        fn(i);
        if (end) return;
        i = next;
    }
}
}  // namespace

Scheduler::~Scheduler() {
    EndAll();
}

void Scheduler::EndAll() {
    for (uint32_t i = 1; i < routines_.size(); ++i)
        if (routines_[i].handle) {
            std::exchange(routines_[i].handle, {}).destroy();
            routines_[i].owner = nullptr;
        }
}

// --- delayed calls -----------------------------------------------------------------------

[[gnu::always_inline]] inline void Scheduler::PushTimer(double due, uint32_t id, bool routine,
                                                      bool realtime) {
    (realtime ? realtimeTimers_ : timers_).push(due, id, routine);
}

// Queued ids were made here and records are never taken away, so neither checks bounds.
void Scheduler::PrefetchRecord(uint32_t id, bool routine) const {
    if (routine)
        __builtin_prefetch(&routines_[id & kRoutineIndexMask]);
    else
        __builtin_prefetch(&invokes_[id]);
}

// What a timer a few places ahead will touch; its record was fetched earlier.
void Scheduler::PrefetchTarget(uint32_t id, bool routine) const {
    if (routine) {
        const RoutineSlot& r = routines_[id & kRoutineIndexMask];
        if (!r.handle) return;
        PrefetchFrame(r.handle);
        if (r.owner) PrefetchComponent(r.owner);
    } else if (const Component* c = invokes_[id].target) {
        PrefetchComponent(c);
    }
}

void Scheduler::ScheduleInvoke(Component& c, Name op, float delay, float rate) {
    // Its destroy has cancelled its calls already (or is about to): a new one would outlive it.
    if (c.destroyed_) return;
    // A type's operations never change: a name it lacks now would fail at every period.
    const OpInfo* info = c.type_->FindOp(op.hash);
    if (!info) {
        std::string known;
        for (const OpInfo* o : c.type_->AllOps()) known += (known.empty() ? "" : ", ") + o->name;
        Log::Error(fmt::format(
            "{} not scheduled: no operation {} on {} of object \"{}\" (its operations: {})",
            rate >= 0 ? "InvokeRepeating" : "Invoke", op.text, c.TypeName(), c.object_->Path(),
            known.empty() ? "none" : known));
        return;
    }
    uint32_t id;
    if (!freeInvokes_.empty()) {
        id = freeInvokes_.back();
        freeInvokes_.pop_back();
    } else {
        id = uint32_t(invokes_.size());
        invokes_.emplace_back();
    }
    auto& r = invokes_[id];
    r.target = &c;
    r.op = info;
    r.rate = rate;
    RingAppend(c.invokeHead_, id, [this](uint32_t i) -> Link& { return invokes_[i].link; });
    PushTimer(clock_.time + std::max(0.0f, delay), id, false, false);
}

// Out of its component's ring; its queue entry finds it cancelled and frees it.
void Scheduler::CancelInvoke(uint32_t id) {
    InvokeRecord& r = invokes_[id];
    RingRemove(r.target->invokeHead_, id, [this](uint32_t i) -> Link& { return invokes_[i].link; });
    r.target = nullptr;
}

void Scheduler::FreeInvoke(uint32_t id) {
    freeInvokes_.push_back(id);
}

void Scheduler::CancelInvokes(Component& c, const Name* op) {
    RingEach(c.invokeHead_, [this](uint32_t i) -> Link& { return invokes_[i].link; },
             [&](uint32_t id) {
                 if (!op || invokes_[id].op->hash == op->hash) CancelInvoke(id);
             });
}

bool Scheduler::HasInvoke(const Component& c, Name op) const {
    bool found = false;
    RingEach(c.invokeHead_, [this](uint32_t i) { return invokes_[i].link; },
             [&](uint32_t id) { found |= invokes_[id].op->hash == op.hash; });
    return found;
}

void Scheduler::RunDue() {
    // Routines waiting one frame: those asked for in an earlier frame. The two lists swap so
    // that neither gives its storage back between frames.
    if (!nextFrameRoutines_.empty()) {
        auto& due = nextFrameScratch_;
        due.swap(nextFrameRoutines_);
        uint32_t frame = uint32_t(clock_.frameCount);
        for (size_t i = 0, n = due.size(); i < n; ++i) {
            if (i + kRecordAhead < n) PrefetchRecord(due[i + kRecordAhead].id, true);
            if (i + kTargetAhead < n) PrefetchTarget(due[i + kTargetAhead].id, true);
            auto [id, asked] = due[i];
            // Only this frame's and the last one's are listed: the low bits tell them apart.
            if (asked == frame) {
                nextFrameRoutines_.push_back({id, asked});
                continue;
            }
            Resume(id);
        }
        due.clear();
    }
    for (int q = 0; q < 2; ++q) {
        auto& heap = q == 0 ? timers_ : realtimeTimers_;
        double now = q == 0 ? clock_.time : clock_.unscaledTime;
        // Due entries come in batches copied out of the queue, walked like a plain list. Calls
        // may queue more, but nothing they queue is due before the next frame, so the order
        // is the queue's.
        auto& batch = timerBatch_;
        while (heap.TakeDue(now, batch)) {
            for (size_t i = 0, n = batch.size(); i < n; ++i) {
                if (i + kRecordAhead < n)
                    PrefetchRecord(batch[i + kRecordAhead].id(), batch[i + kRecordAhead].routine());
                if (i + kTargetAhead < n)
                    PrefetchTarget(batch[i + kTargetAhead].id(), batch[i + kTargetAhead].routine());
                const TimerEntry& e = batch[i];
                if (e.routine())
                    Resume(e.id());  // a routine ended meanwhile is skipped there
                else
                    RunInvoke(e);
            }
        }
        batch.clear();
    }
}

[[gnu::always_inline]] inline void Scheduler::RunInvoke(const TimerEntry& e) {
    uint32_t id = e.id();
    InvokeRecord& r = invokes_[id];
    Component* c = r.target;
    if (!c) {
        FreeInvoke(id);
        return;
    }
    // Read before the call: the call may schedule more and so move invokes_.
    const OpInfo* op = r.op;
    if (r.rate >= 0) {
        PushTimer(e.due + std::max(r.rate, 1e-6f), id, false, false);
    } else {
        CancelInvoke(id);
        FreeInvoke(id);
    }
    if (op->run0)
        op->run0(*op, *c);  // what CallOp does for a call without a value
    else
        c->CallOp(*op, Name(op->name, op->hash), kNoValue, nullptr);
}

// --- routines --------------------------------------------------------------------------

// Slot 0 never holds a routine, so the empty id finds none.
Scheduler::RoutineSlot* Scheduler::Record(uint32_t id) {
    auto& r = routines_[id & kRoutineIndexMask];
    return r.handle && r.gen == (id >> kRoutineIndexBits) ? &r : nullptr;
}

uint32_t Scheduler::NewRoutineRecord(Component& c, Routine::Handle h, uint64_t nameHash) {
    uint32_t idx;
    if (!freeRoutines_.empty()) {
        idx = freeRoutines_.back();
        freeRoutines_.pop_back();
    } else if (routines_.size() <= kRoutineIndexMask) {
        idx = uint32_t(routines_.size());
        routines_.emplace_back();
        ties_.emplace_back();
    } else {
        Log::Error("Too many routines running; routine not started");
        h.destroy();
        return 0;
    }
    auto& r = routines_[idx];
    r.handle = h;
    r.owner = &c;
    r.stopRequested = false;
    auto& t = ties_[idx];
    t.nameHash = nameHash;
    t.parent = t.child = 0;
    RingAppend(c.routineHead_, idx, [this](uint32_t i) -> Link& { return ties_[i].link; });
    ++liveRoutines_;
    return (r.gen << kRoutineIndexBits) | idx;
}

// Out of its owner's ring: the owner may end before the routine's last step returns.
void Scheduler::DetachRoutine(uint32_t idx) {
    RoutineSlot& r = routines_[idx];
    if (!r.owner) return;
    RingRemove(r.owner->routineHead_, idx, [this](uint32_t i) -> Link& { return ties_[i].link; });
    r.owner = nullptr;
}

uint32_t Scheduler::StartRoutine(Component& c, Routine r, uint64_t nameHash) {
    if (!r.Valid()) return 0;
    if (c.destroyed_ || !c.object_->ActiveInHierarchy()) {
        // Routines belong to live objects only.
        Log::Warning(
            fmt::format("Routine not started: object \"{}\" is not active", c.object_->Path()));
        return 0;
    }
    uint32_t id = NewRoutineRecord(c, r.Release(), nameHash);
    if (id) ResumeRoutine(id);
    return id;
}

// The frame's walks resume inline; starts, children and parents through ResumeRoutine.
[[gnu::always_inline]] inline void Scheduler::Resume(uint32_t id) {
    RoutineSlot* r = Record(id);
    uint32_t idx = id & kRoutineIndexMask;
    if (!r || Executing(idx)) return;
    executing_.push_back(idx);
    Routine::Handle h = r->handle;
    h.resume();
    executing_.pop_back();
    // The usual outcome inline: a wait for time or for the next frame. A record cannot end
    // while it executes (EndRoutine only marks it), but the vector may have grown.
    r = &routines_[idx];
    auto& p = h.promise();
    if (!r->stopRequested && !h.done()) {
        switch (p.waitKind) {
            case Routine::WaitKind::Seconds:
                p.waitKind = Routine::WaitKind::None;
                PushTimer(clock_.time + std::max(0.0f, p.waitSeconds), id, true, false);
                return;
            case Routine::WaitKind::Frame:
                p.waitKind = Routine::WaitKind::None;
                nextFrameRoutines_.push_back({id, uint32_t(clock_.frameCount)});
                return;
            default:
                break;
        }
    }
    AfterResume(id);
}

void Scheduler::ResumeRoutine(uint32_t id) {
    Resume(id);
}

void Scheduler::AfterResume(uint32_t id) {
    RoutineSlot* r = Record(id);  // the vector may have grown during the step
    if (!r) return;
    auto& p = r->handle.promise();
    if (r->stopRequested || r->handle.done()) {
        // A child it asked for as it was stopped never starts.
        if (Routine::Handle child = std::exchange(Routine::handoff.child, {})) child.destroy();
        if (std::exception_ptr error = std::exchange(Routine::handoff.error, {})) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::Error(fmt::format("Routine ended by an error: {}", e.what()));
            } catch (...) {
                Log::Error("Routine ended by an error");
            }
        }
        EndRoutine(id, !r->stopRequested);
        return;
    }
    auto kind = p.waitKind;
    p.waitKind = Routine::WaitKind::None;
    switch (kind) {
        case Routine::WaitKind::Seconds:
            PushTimer(clock_.time + std::max(0.0f, p.waitSeconds), id, true, false);
            break;
        case Routine::WaitKind::Realtime:
            PushTimer(clock_.unscaledTime + std::max(0.0f, p.waitSeconds), id, true, true);
            break;
        case Routine::WaitKind::Frame:
        case Routine::WaitKind::None:
            nextFrameRoutines_.push_back({id, uint32_t(clock_.frameCount)});
            break;
        case Routine::WaitKind::Child: {
            Routine::Handle child = std::exchange(Routine::handoff.child, {});
            Component* owner = r->owner;
            if (!owner) {
                child.destroy();
                EndRoutine(id, false);
                return;
            }
            uint32_t cid = NewRoutineRecord(*owner, child, 0);
            if (!cid) return;
            ties_[id & kRoutineIndexMask].child = cid;
            ties_[cid & kRoutineIndexMask].parent = id;
            ResumeRoutine(cid);
            break;
        }
    }
}

void Scheduler::EndRoutine(uint32_t id, bool resumeParent) {
    RoutineSlot* r = Record(id);
    if (!r) return;
    uint32_t idx = id & kRoutineIndexMask;
    DetachRoutine(idx);
    if (Executing(idx)) {
        r->stopRequested = true;  // ends when it next suspends
        return;
    }
    uint32_t parent = ties_[idx].parent, child = ties_[idx].child;
    Routine::Handle h = std::exchange(r->handle, {});
    r->gen = (r->gen + 1) & kRoutineGenMask;
    if (r->gen == 0) r->gen = 1;  // 0 is the empty id
    freeRoutines_.push_back(idx);
    --liveRoutines_;
    if (child) EndRoutine(child, false);
    h.destroy();
    if (parent) {
        if (Record(parent)) {
            ties_[parent & kRoutineIndexMask].child = 0;
            if (resumeParent) ResumeRoutine(parent);
        }
    }
}

void Scheduler::StopRoutine(Component& c, uint32_t id) {
    if ((id & kRoutineIndexMask) >= routines_.size()) return;  // not one of ours
    if (RoutineSlot* r = Record(id); r && r->owner == &c) EndRoutine(id, false);
}

void Scheduler::StopRoutines(Component& c, const uint64_t* nameHash) {
    // Ids first: ending one may end others of the ring (its child) or start new ones.
    std::vector<uint32_t> ids;
    RingEach(c.routineHead_, [this](uint32_t i) -> Link& { return ties_[i].link; },
             [&](uint32_t idx) {
                 if (!nameHash || ties_[idx].nameHash == *nameHash)
                     ids.push_back((routines_[idx].gen << kRoutineIndexBits) | idx);
             });
    for (uint32_t id : ids)
        EndRoutine(id, false);
}

}  // namespace kerb::detail
