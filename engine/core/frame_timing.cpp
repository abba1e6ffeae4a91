/*
 * Splits one thread's CPU time among frame sections with a single running timestamp. BeginFrame
 * clears the sums and takes the first reading; after that each Enter closes one slice and opens
 * the next. Because the clock counts CPU time, time the thread spends asleep or blocked is not
 * charged.
 */
#include "engine/core/frame_timing.h"

#include <time.h>

namespace engine {

const char* FrameSectionName(FrameSection section) {
  switch (section) {
    case FrameSection::Input:
      return "input";
    case FrameSection::GameUpdate:
      return "game_update";
    case FrameSection::Physics:
      return "physics_step";
    case FrameSection::Contacts:
      return "contact_delivery";
    case FrameSection::Particles:
      return "particles";
    case FrameSection::Animation:
      return "animation";
    case FrameSection::Interface:
      return "interface";
    case FrameSection::Audio:
      return "audio";
    case FrameSection::Draw:
      return "draw";
    case FrameSection::Count:
      break;
  }
  return "unknown";
}

int64_t ThreadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void FrameTimer::BeginFrame() {
  _sections.fill(0);
  _current = FrameSection::GameUpdate;
  _since = ThreadCpuNanoseconds();
}

void FrameTimer::EndFrame() {
  // The section named here gets no time itself: Enter is called only to close the open slice, so
  // TotalNanoseconds is complete afterwards.
  Enter(FrameSection::GameUpdate);
}

FrameSection FrameTimer::Enter(FrameSection section) {
  const int64_t now = ThreadCpuNanoseconds();
  _sections[static_cast<size_t>(_current)] += now - _since;
  // The reading that ends one slice also starts the next, so no time falls between sections.
  _since = now;
  const FrameSection previous = _current;
  _current = section;
  return previous;
}

int64_t FrameTimer::TotalNanoseconds() const {
  int64_t total = 0;
  for (int64_t s : _sections)
    total += s;
  return total;
}

}  // namespace engine
