#pragma once
// Step routines: C++20 coroutines that wait in game time.
//
//   Routine Blink() {
//       for (;;) { Toggle(); co_await Wait(0.5f); }
//   }
//   StartRoutine(Blink());
//
// They run on the logic thread between frames, end with their component's object (switched
// off or destroyed) and may be started or stopped by name.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/pool.h"

namespace kerb {

// Constructors rather than aggregates, so that Wait(1.0f) builds with every compiler.
struct Wait {
    constexpr explicit Wait(float s) : seconds(s) {}
    float seconds;  // game seconds
};
struct WaitRealtime {
    constexpr explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;  // unscaled seconds, for waits that must pass while play is frozen
};
struct NextFrame {};

class Routine {
  public:
    enum class WaitKind : uint8_t { None, Seconds, Realtime, Frame, Child };
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What a step hands the scheduler besides its wait, rare enough to stay out of every
    // frame: a child routine to run, or the error that ended it. Read as soon as the step
    // returns, so one per thread will do.
    struct Handoff {
        Handle child;
        std::exception_ptr error;
    };
    static inline thread_local Handoff handoff;

    // Eight bytes: a frame of a small routine then fits one cache line.
    struct promise_type {
        // Frames live in the engine's pool, next to those of routines started with them.
        static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept {
            detail::PoolFree(p, size);
        }

        WaitKind waitKind = WaitKind::None;
        float waitSeconds = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { handoff.error = std::current_exception(); }

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(Wait w) {
            waitKind = WaitKind::Seconds;
            waitSeconds = w.seconds;
            return {};
        }
        Suspend await_transform(WaitRealtime w) {
            waitKind = WaitKind::Realtime;
            waitSeconds = w.seconds;
            return {};
        }
        Suspend await_transform(NextFrame) {
            waitKind = WaitKind::Frame;
            return {};
        }
        // Awaiting another routine runs it to its end first.
        Suspend await_transform(Routine&& r) {
            waitKind = WaitKind::Child;
            handoff.child = r.Release();
            return {};
        }
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    bool Valid() const { return bool(h_); }
    Handle Release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

}  // namespace kerb
