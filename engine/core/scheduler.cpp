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
constexpr size_t kTimerAhead = 8;  // how far ahead due timers are prefetched
}  // namespace

Scheduler::~Scheduler() {
    EndAll();
}

void Scheduler::EndAll() {
    for (uint32_t i = 1; i < routines_.size(); ++i)
        if (routines_[i].live && routines_[i].handle) {
            routines_[i].handle.destroy();
            routines_[i].live = false;
            routines_[i].handle = {};
        }
}

// --- delayed calls -----------------------------------------------------------------------

void Scheduler::PushTimer(double due, uint32_t id, bool routine, bool realtime) {
    (realtime ? realtimeTimers_ : timers_).push(due, timerSeq_++, id, routine, realtime);
}

// What a timer a few places ahead will touch: routines and components live all over the heap.
void Scheduler::PrefetchTimer(const TimerEntry& e) const {
    if (e.routine) {
        uint32_t idx = e.id & kRoutineIndexMask;
        if (idx >= routines_.size() || !routines_[idx].handle) return;
        const RoutineRecord& r = routines_[idx];
        __builtin_prefetch(r.handle.address());
        if (r.owner.index < components_.size())
            if (const Component* c = components_[r.owner.index]) PrefetchComponent(c);
    } else if (e.id < invokes_.size()) {
        uint32_t slot = invokes_[e.id].target.index;
        if (slot < components_.size())
            if (const Component* c = components_[slot]) PrefetchComponent(c);
    }
}

void Scheduler::ScheduleInvoke(Component& c, Name op, float delay, float rate) {
    uint32_t id = invokes_.Acquire();
    auto& r = invokes_[id];
    r.target = IdOf(&c);
    r.hash = op.hash;
    r.op = c.type_->FindOp(op.hash);
    if (r.op)
        r.name.clear();  // the table's own name serves; no copy per call
    else
        r.name.assign(op.text);
    r.rate = rate;
    r.live = true;
    c.invokeIds_.push_back(id);
    PushTimer(clock_.time + std::max(0.0f, delay), id, false, false);
}

void Scheduler::CancelInvokes(Component& c, const Name* op) {
    auto& ids = c.invokeIds_;
    for (size_t i = 0; i < ids.size();) {
        auto& r = invokes_[ids[i]];
        if (!op || r.hash == op->hash) {
            r.live = false;  // the queue entry finds it dead and frees it
            ids[i] = ids.back();
            ids.pop_back();
        } else {
            ++i;
        }
    }
}

bool Scheduler::HasInvoke(const Component& c, Name op) const {
    for (uint32_t id : c.invokeIds_)
        if (invokes_[id].live && invokes_[id].hash == op.hash) return true;
    return false;
}

void Scheduler::RunDue() {
    // Routines waiting one frame: those asked for in an earlier frame. The two lists swap so
    // that neither gives its storage back between frames.
    if (!nextFrameRoutines_.empty()) {
        auto& due = nextFrameScratch_;
        due.swap(nextFrameRoutines_);
        for (size_t i = 0, n = due.size(); i < n; ++i) {
            if (i + kTimerAhead < n) PrefetchTimer({0, 0, due[i + kTimerAhead].first, true, false});
            auto [id, frame] = due[i];
            if (frame >= clock_.frameCount) {
                nextFrameRoutines_.emplace_back(id, frame);
                continue;
            }
            ResumeRoutine(id);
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
        while (heap.TakeDue(now, frameStartSeq_, batch)) {
            for (size_t i = 0, n = batch.size(); i < n; ++i) {
                if (i + kTimerAhead < n) PrefetchTimer(batch[i + kTimerAhead]);
                const TimerEntry& e = batch[i];
                if (e.routine)
                    ResumeRoutine(e.id);  // a routine ended meanwhile is skipped there
                else
                    RunInvoke(e);
            }
        }
        batch.clear();
    }
}

[[gnu::always_inline]] inline void Scheduler::RunInvoke(const TimerEntry& e) {
    InvokeRecord& r = invokes_[e.id];
    if (!r.live) {
        invokes_.Release(e.id);
        return;
    }
    Component* c = Resolve(r.target);
    if (!c || c->destroyed_) {
        r.live = false;
        invokes_.Release(e.id);
        return;
    }
    // Read before the call: the call may schedule more and so move invokes_.
    const OpInfo* op = r.op;
    std::string name;
    if (!op) name = r.name;
    if (r.rate >= 0) {
        PushTimer(e.due + std::max(r.rate, 1e-6f), e.id, false, false);
    } else {
        r.live = false;
        auto& ids = c->invokeIds_;
        ids.erase(std::remove(ids.begin(), ids.end(), e.id), ids.end());
        invokes_.Release(e.id);
    }
    if (op && op->run0)
        op->run0(*op, *c);  // what CallOp does for a call without a value
    else if (op)
        c->CallOp(*op, Name(op->name, op->hash), kNoValue, nullptr);
    else
        c->Call(Name(name));
}

// --- routines --------------------------------------------------------------------------

Scheduler::RoutineRecord* Scheduler::Record(uint32_t id) {
    uint32_t idx = id & kRoutineIndexMask;
    if (idx == 0 || idx >= routines_.size()) return nullptr;
    auto& r = routines_[idx];
    return r.live && routines_.gen(idx) == (id >> kRoutineIndexBits) ? &r : nullptr;
}

uint32_t Scheduler::NewRoutineRecord(Component& c, Routine::Handle h, uint64_t nameHash) {
    if (routines_.Full(kRoutineIndexMask)) {
        Log::Error("Too many routines running; routine not started");
        h.destroy();
        return 0;
    }
    uint32_t idx = routines_.Acquire();
    auto& r = routines_[idx];
    r.handle = h;
    r.owner = IdOf(&c);
    r.nameHash = nameHash;
    r.parent = r.child = 0;
    r.live = true;
    r.executing = r.stopRequested = false;
    uint32_t id = (routines_.gen(idx) << kRoutineIndexBits) | idx;
    c.routineIds_.push_back(id);
    ++liveRoutines_;
    return id;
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

void Scheduler::ResumeRoutine(uint32_t id) {
    RoutineRecord* r = Record(id);
    if (!r || r->executing) return;
    r->executing = true;
    Routine::Handle h = r->handle;
    h.resume();
    // The usual outcome inline: a wait for time or for the next frame. A record cannot end
    // while it executes (EndRoutine only marks it), but the vector may have grown.
    r = &routines_[id & kRoutineIndexMask];
    auto& p = h.promise();
    if (!r->stopRequested && !h.done()) {
        switch (p.waitKind) {
            case Routine::WaitKind::Seconds:
                r->executing = false;
                p.waitKind = Routine::WaitKind::None;
                PushTimer(clock_.time + std::max(0.0f, p.waitSeconds), id, true, false);
                return;
            case Routine::WaitKind::Frame:
                r->executing = false;
                p.waitKind = Routine::WaitKind::None;
                nextFrameRoutines_.emplace_back(id, clock_.frameCount);
                return;
            default:
                break;
        }
    }
    AfterResume(id);
}

void Scheduler::AfterResume(uint32_t id) {
    RoutineRecord* r = Record(id);  // the vector may have grown during the step
    if (!r) return;
    r->executing = false;
    auto& p = r->handle.promise();
    if (r->stopRequested || r->handle.done()) {
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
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
            nextFrameRoutines_.emplace_back(id, clock_.frameCount);
            break;
        case Routine::WaitKind::Child: {
            Routine::Handle child = std::exchange(p.child, {});
            Component* owner = Resolve(r->owner);
            if (!owner) {
                child.destroy();
                EndRoutine(id, false);
                return;
            }
            uint32_t cid = NewRoutineRecord(*owner, child, 0);
            if (!cid) return;
            r = Record(id);
            r->child = cid;
            Record(cid)->parent = id;
            ResumeRoutine(cid);
            break;
        }
    }
}

void Scheduler::EndRoutine(uint32_t id, bool resumeParent) {
    RoutineRecord* r = Record(id);
    if (!r) return;
    if (r->executing) {
        r->stopRequested = true;  // ends when it next suspends
        return;
    }
    uint32_t parent = r->parent, child = r->child;
    Routine::Handle h = r->handle;
    SlotId owner = r->owner;
    r->live = false;
    r->handle = {};
    --liveRoutines_;
    routines_.Release(id & kRoutineIndexMask);
    if (Component* c = Resolve(owner)) {
        auto& ids = c->routineIds_;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    if (child) EndRoutine(child, false);
    h.destroy();
    if (parent) {
        if (RoutineRecord* p = Record(parent)) {
            p->child = 0;
            if (resumeParent) ResumeRoutine(parent);
        }
    }
}

void Scheduler::StopRoutine(Component& c, uint32_t id) {
    for (uint32_t rid : c.routineIds_)
        if (rid == id) {
            EndRoutine(id, false);
            return;
        }
}

void Scheduler::StopRoutines(Component& c, const uint64_t* nameHash) {
    auto ids = c.routineIds_;
    for (uint32_t id : ids) {
        RoutineRecord* r = Record(id);
        if (!r) continue;
        if (nameHash && r->nameHash != *nameHash) continue;
        EndRoutine(id, false);
    }
}

}  // namespace kerb::detail
