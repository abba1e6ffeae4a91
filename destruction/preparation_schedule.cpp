#include "destruction/preparation_schedule.h"

namespace Brakkon {

uint64_t PreparationSchedule::Book(uint64_t now, int units) {
  if (units < 1) units = 1;
  // A clock that went back (a new game world) makes the old bookings meaningless.
  if (now < _lastNow) Clear();
  _lastNow = now;
  if (_frame <= now) {
    _frame = now + 1;
    _used = 0;
  } else if (_used > 0 && _used + units > _budget) {
    ++_frame;
    _used = 0;
  }
  _used += units;
  return _frame;
}

void PreparationSchedule::Clear() {
  _frame = 0;
  _used = 0;
  _lastNow = 0;
}

}  // namespace Brakkon
