/*
 * Runs coroutines as routines that wait for frames, times or physics steps, and recycles their
 * frames. Start runs a routine up to its first wait; BeginWait records what it waits for, and
 * ResumeDue later resumes those that are due. Run and Finish handle each resumption and ending.
 * Finished states leave _active only in Compact, which is held off while a loop walks that list,
 * and are then reused by Start.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <new>

#include "engine/core/routine.h"
#include "engine/core/routine_scheduler.h"

namespace engine {
namespace detail {
namespace {

constexpr size_t kClassSize = 64;
constexpr size_t kClassCount = 32;  // frames up to 2 KiB are recycled

struct FramePool {
  std::array<std::vector<void*>, kClassCount> free;
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list)
        ::operator delete(p);
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

}  // namespace

void* AllocateRoutineFrame(size_t size) {
  // Rounds up to whole 64-byte classes: 100 bytes give class 2, a 128-byte block kept in free[1].
  // Above 2048 bytes the heap is used directly.
  const size_t cls = (size + kClassSize - 1) / kClassSize;
  if (cls == 0 || cls > kClassCount) return ::operator new(size);
  auto& list = Pool().free[cls - 1];
  if (!list.empty()) {
    void* p = list.back();
    list.pop_back();
    return p;
  }
  return ::operator new(cls* kClassSize);
}

// The size must be the one given at allocation, since it alone selects the list the block returns
// to.
void FreeRoutineFrame(void* p, size_t size) noexcept {
  const size_t cls = (size + kClassSize - 1) / kClassSize;
  if (cls == 0 || cls > kClassCount) {
    ::operator delete(p);
    return;
  }
  auto& list = Pool().free[cls - 1];
  // Growing the list can throw, which must not leave a noexcept function; the block then goes back
  // to the heap.
  try {
    list.push_back(p);
  } catch (...) {
    ::operator delete(p);
  }
}

void SetWait(RoutineState* state, WaitKind kind, double seconds) {
  if (state && state->scheduler) state->scheduler->BeginWait(state, kind, seconds);
}

}  // namespace detail

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A finished nested routine passes control straight to its parent, and current follows so that
  // the next wait resumes the right frame.
  if (p.parent) {
    if (p.state) p.state->current = p.parent;
    return p.parent;
  }
  if (p.state) p.state->finished = true;
  // Control returns to Run, which destroys the frame through Finish; the frame is only marked here
  // because it is still in use.
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  RoutineState* state = parent.promise().state;
  // The child shares the parent's state, so a wait inside it suspends the whole chain, and Run
  // resumes the innermost frame through current.
  child.promise().state = state;
  child.promise().parent = parent;
  if (state) state->current = child;
  return child;
}

// ---- Scheduler ----

RoutineScheduler::RoutineScheduler() {
  _active.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
  for (RoutineState* s : _active) {
    if (s->top) s->top.destroy();
    s->top = {};
  }
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid()) return {};
  RoutineState* state;
  if (!_free.empty()) {
    state = _free.back();
    _free.pop_back();
  } else {
    _storage.push_back(std::make_unique<RoutineState>());
    state = _storage.back().get();
  }
  *state = RoutineState{};
  state->scheduler = this;
  // A fresh id for a reused state keeps handles to its former routine from matching.
  state->id = _nextId++;
  state->owner = owner;
  CountOwner(owner, +1);
  state->top = routine.Release();
  state->current = state->top;
  state->top.promise().state = state;
  _active.push_back(state);
  // Made before Run, because the routine may finish there and its state return to _free.
  const RoutineHandle handle{state->id};
  Run(state);
  return handle;
}

void RoutineScheduler::BeginWait(RoutineState* state, WaitKind kind, double seconds) {
  state->wait.kind = kind;
  // Tick and frame record when the wait began, so ResumeDue can tell an earlier wait from one
  // begun in the current pass or frame.
  state->wait.tick = _tick;
  state->wait.frame = _frame;
  state->wait.until = kind == WaitKind::RealSeconds ? _realTime + seconds : _gameTime + seconds;
}

void RoutineScheduler::Run(RoutineState* state) {
  state->running = true;
  // Cleared before resuming, so the old wait cannot come due again; the routine sets a new one if
  // it waits.
  state->wait.kind = WaitKind::None;
  state->current.resume();
  state->running = false;
  if (state->finished || state->stopRequested) Finish(state);
}

void RoutineScheduler::Finish(RoutineState* state) {
  // A routine that stops itself is still executing, so its frame cannot be destroyed yet. The
  // request is noted and Run calls Finish again once the routine has suspended.
  if (state->running) {
    state->stopRequested = true;
    return;
  }
  if (state->top) state->top.destroy();
  state->top = {};
  state->current = {};
  state->finished = true;
  CountOwner(state->owner, -1);
  state->owner = nullptr;
  _needsCompact = true;
  // Erasing during ResumeDue or StopAll would shift entries under their index, so the outermost
  // loop compacts when it ends.
  if (_iterating == 0) Compact();
}

void RoutineScheduler::Compact() {
  if (!_needsCompact) return;
  _needsCompact = false;
  // The remaining routines keep their order, so they go on being resumed in the order they were
  // started.
  auto it = std::remove_if(_active.begin(), _active.end(), [this](RoutineState* s) {
    if (!s->finished || s->top) return false;
    _free.push_back(s);
    return true;
  });
  _active.erase(it, _active.end());
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (handle.Empty()) return;
  for (RoutineState* s : _active) {
    if (s->id == handle.id && !s->finished) {
      Finish(s);
      return;
    }
  }
}

// Keeps a count per owner in a vector sorted by address, with an entry only while the count is
// above zero. Two routines make it 2, and the second Finish erases it. std::less gives unrelated
// pointers a consistent order.
void RoutineScheduler::CountOwner(const Component* owner, int change) {
  if (!owner) return;
  const auto byOwner = [](const std::pair<const Component*, uint32_t>& entry,
                          const Component* key) { return std::less<>{}(entry.first, key); };
  auto it = std::lower_bound(_owners.begin(), _owners.end(), owner, byOwner);
  const bool found = it != _owners.end() && it->first == owner;
  if (change > 0) {
    if (found)
      ++it->second;
    else
      _owners.insert(it, {owner, 1});
  } else if (found && --it->second == 0) {
    _owners.erase(it);
  }
}

bool RoutineScheduler::HasRoutines(const Component* owner) const {
  const auto byOwner = [](const std::pair<const Component*, uint32_t>& entry,
                          const Component* key) { return std::less<>{}(entry.first, key); };
  auto it = std::lower_bound(_owners.begin(), _owners.end(), owner, byOwner);
  return it != _owners.end() && it->first == owner;
}

void RoutineScheduler::StopAll(const Component* owner) {
  // A null owner is never counted, so it skips this shortcut and stops the routines started
  // without an owner.
  if (owner && !HasRoutines(owner)) return;
  ++_iterating;
  for (size_t i = 0; i < _active.size(); ++i) {
    RoutineState* s = _active[i];
    // Finish clears the owner, so without the finished test a null owner would also match ended
    // routines awaiting removal.
    if (s->owner == owner && !s->finished) Finish(s);
  }
  --_iterating;
  if (_iterating == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (handle.Empty()) return false;
  for (const RoutineState* s : _active)
    if (s->id == handle.id) return !s->finished && !s->stopRequested;
  // Ended routines may already have left the list, so an id that is not found counts as not
  // running.
  return false;
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (const RoutineState* s : _active)
    if (!s->finished && !s->stopRequested) ++n;
  return n;
}

void RoutineScheduler::ResumeDue(WaitKind phase) {
  // If _tick was 7, this pass is 8. A wait begun during it stores 8 and is skipped below; the next
  // pass, 9, can take it.
  const uint64_t phaseTick = ++_tick;  // waits begun from here on are for a later step
  ++_iterating;
  // Routines started during this pass sit past `count` and are left for later.
  const size_t count = _active.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineState* s = _active[i];
    if (s->finished || s->running || s->wait.tick >= phaseTick) continue;
    bool due = false;
    // Frame and time waits need a later frame, so even a wait of zero seconds lasts until the next
    // one. End-of-frame and physics waits have no such test and can resume within the same frame.
    const bool laterFrame = s->wait.frame < _frame;
    switch (s->wait.kind) {
      case WaitKind::NextFrame:
        due = phase == WaitKind::NextFrame && laterFrame;
        break;
      case WaitKind::GameSeconds:
        // A wait of 0.5 seconds begun at game time 2.0 is due from 2.5: a pass at 2.4 leaves it,
        // and one at 2.52 resumes it.
        due = phase == WaitKind::NextFrame && laterFrame && _gameTime >= s->wait.until;
        break;
      case WaitKind::RealSeconds:
        due = phase == WaitKind::NextFrame && laterFrame && _realTime >= s->wait.until;
        break;
      case WaitKind::EndOfFrame:
        due = phase == WaitKind::EndOfFrame;
        break;
      case WaitKind::PhysicsStep:
        due = phase == WaitKind::PhysicsStep;
        break;
      case WaitKind::None:
        break;
    }
    if (due) Run(s);
  }
  --_iterating;
  if (_iterating == 0) Compact();
}

}  // namespace engine
