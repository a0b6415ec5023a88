#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// A frame-spanning routine: a C++20 coroutine that suspends on one of the waits below and is
// resumed by the engine on a later frame, on the main thread, after the behaviours' updates.
//
//   engine::Routine Fade(Panel* p) {
//       for (int i = 0; i < 30; ++i) { p->step(); co_await engine::NextFrame{}; }
//       co_await engine::WaitSeconds{2.0f};
//   }
//
// Hazard: a routine's frame lives until it finishes or its owner is deactivated or destroyed;
// references it holds must outlive that (pointers to the owner's own fields are safe).
//
// A routine may end itself while it runs (it deactivates its own object, or stops its owner's
// routines): the engine then only marks it cancelled, lets it run on to its next wait, and
// destroys its frame after the resume has returned. It is never resumed again.
class Routine {
  public:
    // What the routine waits for before it may be resumed.
    struct Wait {
        enum class Kind { NextFrame, Seconds, Until } kind = Kind::NextFrame;
        float seconds = 0.0f;             // scaled seconds left, for Kind::Seconds
        std::function<bool()> condition;  // for Kind::Until
    };

    struct promise_type {
        Wait wait;
        bool running = false;    // inside resume(): the frame must not be destroyed now
        bool cancelled = false;  // stopped while running: destroy once the resume returns
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Starts suspended; the engine runs it up to its first wait when it is started.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    Wait& wait() { return handle_.promise().wait; }
    Handle handle() const { return handle_; }
    bool running() const { return handle_ && handle_.promise().running; }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    Routine::Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame {
    auto operator co_await() const {
        return detail::WaitAwaiter{{Routine::Wait::Kind::NextFrame, 0, {}}};
    }
};
struct WaitSeconds {
    float seconds;
    auto operator co_await() const {
        return detail::WaitAwaiter{{Routine::Wait::Kind::Seconds, seconds, {}}};
    }
};
// Waits until the condition holds (checked once per frame), e.g. an operation is done.
struct WaitUntil {
    std::function<bool()> condition;
    auto operator co_await() const {
        return detail::WaitAwaiter{{Routine::Wait::Kind::Until, 0, condition}};
    }
};

}  // namespace engine
