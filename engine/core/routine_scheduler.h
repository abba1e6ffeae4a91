#pragma once
// Keeps the started routines and resumes each one in the frame step its wait names.
// Internal to the runtime: components use StartRoutine / StopRoutine.

#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

struct RoutineState {
  class RoutineScheduler* scheduler = nullptr;
  uint64_t id = 0;
  Component* owner = nullptr;
  Routine::Handle top;      // owns the coroutine frame
  Routine::Handle current;  // the innermost nested routine
  RoutineWait wait;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;
};

class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t Count() const;

  /// Resumes every routine whose wait of this kind is due. GameSeconds and RealSeconds
  /// are checked together with NextFrame.
  void ResumeDue(WaitKind phase);

  /// Current frame and clocks, read when a wait begins and when waits are checked.
  void SetClocks(uint64_t frame, double gameTime, double realTime) {
    _frame = frame;
    _gameTime = gameTime;
    _realTime = realTime;
  }
  void BeginWait(RoutineState* state, WaitKind kind, double seconds);

 private:
  void Run(RoutineState* state);
  void Finish(RoutineState* state);
  void Compact();
  /// Counts the owner's unfinished routines (StopAll of a component without any, as each
  /// component of a tree being switched off or destroyed asks, returns without a scan).
  void CountOwner(const Component* owner, int change);
  bool HasRoutines(const Component* owner) const;

  std::vector<RoutineState*> _active;
  std::vector<std::unique_ptr<RoutineState>> _storage;
  std::vector<RoutineState*> _free;
  // Owners with unfinished routines and how many, by address.
  std::vector<std::pair<const Component*, uint32_t>> _owners;
  uint64_t _nextId = 1;
  uint64_t _tick = 1;
  uint64_t _frame = 0;
  double _gameTime = 0, _realTime = 0;
  int _iterating = 0;
  bool _needsCompact = false;
};

}  // namespace engine
