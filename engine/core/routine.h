#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the runtime.
//
//   Routine Fuse(float seconds) {
//     co_await WaitSeconds(seconds);   // game time: a time scale of 0.2 makes it 5x longer
//     Explode();
//     co_await NextFrame();
//     co_await OtherRoutine();         // runs a nested routine to its end
//   }
//   StartRoutine(Fuse(3));
//
// The first step runs at once inside StartRoutine. A routine stops when it returns, when
// stopped by handle, on StopAllRoutines, and when its owner is disabled or destroyed.
// Every wait resumes in a later step of the frame than the one that started it, so a
// wait of 0 seconds still resumes in a later frame.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Component;

enum class WaitKind : uint8_t {
  None,         // running or finished
  NextFrame,    // after the next per-frame step
  GameSeconds,  // once game time reaches `until` (checked after the per-frame step)
  RealSeconds,  // once unscaled time reaches `until`
  EndOfFrame,   // after drawing
  PhysicsStep,  // after the next physics step
};

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double until = 0;
  uint64_t tick = 0;   // scheduler tick when the wait began
  uint64_t frame = 0;  // frame in which the wait began
};

struct RoutineState;

/// Identifies a started routine. Reads as not running once it has ended or stopped.
struct RoutineHandle {
  uint64_t id = 0;
  bool Empty() const { return id == 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
void* AllocateRoutineFrame(size_t size);
void FreeRoutineFrame(void* p, size_t size) noexcept;
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<promise_type> parent;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    // Frames come from a size-class free list so routines started every few frames do not
    // reach the general allocator once warmed up.
    static void* operator new(size_t size) { return detail::AllocateRoutineFrame(size); }
    static void operator delete(void* p, size_t size) noexcept {
      detail::FreeRoutineFrame(p, size);
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _handle(h) {}
  Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      _handle = std::exchange(o._handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(_handle); }
  Handle Release() { return std::exchange(_handle, {}); }

  /// Awaiting a routine runs it as a nested step of the awaiting routine.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  NestedAwaiter operator co_await() & noexcept { return {_handle}; }
  NestedAwaiter operator co_await() && noexcept { return {_handle}; }

 private:
  void Reset() {
    if (_handle) _handle.destroy();
    _handle = {};
  }
  Handle _handle;
};

// ---- Waits ----

namespace detail {
/// Records what the innermost running routine waits for.
void SetWait(RoutineState* state, WaitKind kind, double seconds);

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    SetWait(h.promise().state, kind, seconds);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes after the next per-frame step.
inline detail::WaitAwaiter NextFrame() {
  return {WaitKind::NextFrame, 0};
}
/// Resumes once `seconds` of game time have passed (never in the same frame).
inline detail::WaitAwaiter WaitSeconds(double seconds) {
  return {WaitKind::GameSeconds, seconds};
}
/// Resumes once `seconds` of unscaled (real) time have passed.
inline detail::WaitAwaiter WaitRealSeconds(double seconds) {
  return {WaitKind::RealSeconds, seconds};
}
/// Resumes after this frame has been drawn.
inline detail::WaitAwaiter WaitEndOfFrame() {
  return {WaitKind::EndOfFrame, 0};
}
/// Resumes after the next physics step.
inline detail::WaitAwaiter WaitPhysicsStep() {
  return {WaitKind::PhysicsStep, 0};
}

}  // namespace engine
