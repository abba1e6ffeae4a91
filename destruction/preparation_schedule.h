#pragma once
// Work done ahead in slices under a per-frame budget: each job books the frame it may run
// in, given its size in work units. No frame gets more than the budget (a job larger than
// the budget has a frame to itself), and the frame that books is never given, so that work
// booked while a room is being made lands in the frames after it. Frames, not clock time:
// scripted runs replay exactly.

#include <cstdint>

namespace Brakkon {

class PreparationSchedule {
 public:
  explicit PreparationSchedule(int unitsPerFrame)
      : _budget(unitsPerFrame > 0 ? unitsPerFrame : 1) {}

  /// The frame, after `now`, in which a job of `units` work units may run. A `now` before
  /// the last one (a new clock) forgets the earlier bookings.
  uint64_t Book(uint64_t now, int units);
  /// Forgets every booking (the jobs it was for are gone).
  void Clear();

  int Budget() const { return _budget; }

 private:
  int _budget;
  uint64_t _frame = 0;  // the last frame booked
  int _used = 0;        // units booked in it
  uint64_t _lastNow = 0;
};

}  // namespace Brakkon
