#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "engine/scene/component.h"

namespace ads {

// A function handed to the ad manager, with an identity: its target (the component or object
// it belongs to, by engine id; 0 for none) and the function itself. Two callbacks made from the
// same function of the same target are equal, so they are one key of the timer registry.
//
// For a lambda the function is the lambda expression (each has its own type): two callbacks
// made by one expression for one target are equal even if they captured different values.
// Hazard: give such lambdas nothing to capture but their target.
template <class... Args>
class Callback {
  public:
    Callback() = default;

    // A member function of a component.
    template <class T>
    static Callback of(T& target, void (T::*fn)(Args...)) {
        Callback c;
        c.target_ = target.id();
        c.function_ = typeid(fn);
        c.member_.assign(sizeof fn, '\0');
        std::memcpy(c.member_.data(), &fn, sizeof fn);
        c.fn_ = [&target, fn](Args... a) { (target.*fn)(std::forward<Args>(a)...); };
        return c;
    }
    // A lambda standing for one function of a component.
    template <class F>
    static Callback of(const engine::Component& target, F fn) {
        return make(target.id(), std::move(fn));
    }
    // A lambda for any target id; 0 means a free function that always runs.
    template <class F>
    static Callback make(uint64_t targetId, F fn) {
        Callback c;
        c.target_ = targetId;
        c.function_ = typeid(F);
        c.fn_ = std::move(fn);
        return c;
    }

    uint64_t target() const { return target_; }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(Args... a) const { fn_(std::forward<Args>(a)...); }

    // Running a stored callback: the slot lends it to the runner, which holds the closure
    // while it runs, so that the callback may give its own slot a new value (a reward that
    // asks for the next video) without freeing the code that is running. `giveBack` returns
    // it to the slot unless the slot was given anything meanwhile: the latest value wins.
    Callback lend() {
        Callback out = std::move(*this);
        *this = Callback();
        lent_ = true;
        return out;
    }
    void giveBack(Callback&& running) {
        if (lent_) *this = std::move(running);
    }

    friend bool operator==(const Callback& a, const Callback& b) {
        return a.target_ == b.target_ && a.function_ == b.function_ && a.member_ == b.member_;
    }

  private:
    uint64_t target_ = 0;
    std::type_index function_ = typeid(void);
    std::string member_;  // bytes of a member function pointer: same type, different function
    std::function<void(Args...)> fn_;
    bool lent_ = false;  // out with its runner; any assignment clears it
};

// The native ad description, or none (the host has nothing, or ads are off).
using DescriptionCallback = Callback<std::optional<std::string>>;

// Receiver of rewarded-video results, each with the index the caller gave to showVideo.
class ADCallback {
  public:
    virtual ~ADCallback() = default;
    virtual void onVideoComplete(int i) = 0;
    virtual void onVideoFailed(int i) = 0;
    virtual void onVideoClose(int i) = 0;
    virtual void onVideoShow(int i) = 0;
};

}  // namespace ads
