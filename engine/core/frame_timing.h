#pragma once
// Per-frame CPU time of the engine's parts, measured on the main thread when someone asks
// (--frame-times, bench/mayhem). Each moment of a frame is charged to exactly one section:
// entering a section pauses the one around it, so nested sections (contact delivery inside
// the physics step, particles inside the game update) never count twice and the sections
// add up to the frame's total.
//
// When no timer is active a TimedSection costs one load and one branch.

#include <array>
#include <cstdint>

namespace engine {

enum class FrameSection : uint8_t {
  Input,
  GameUpdate,
  Physics,
  Contacts,
  Particles,
  Animation,
  Interface,
  Audio,
  Draw,
  Count
};
constexpr int kFrameSectionCount = static_cast<int>(FrameSection::Count);

/// Column names, in FrameSection order (lower snake case).
const char* FrameSectionName(FrameSection section);

/// CPU time this thread has used, in nanoseconds.
int64_t ThreadCpuNanoseconds();

class FrameTimer {
 public:
  /// The timer that sections report to, or nullptr when nobody is timing.
  static FrameTimer* Active() { return _active; }
  static void SetActive(FrameTimer* timer) { _active = timer; }

  /// Starts a frame: every section at zero, time charged to the game update.
  void BeginFrame();
  /// Ends the frame: the time since the last switch goes to the current section.
  void EndFrame();
  /// Charges the time since the last switch to the current section, makes `section`
  /// current and returns the one it replaced.
  FrameSection Enter(FrameSection section);

  /// Nanoseconds of each section in the last (or running) frame.
  const std::array<int64_t, kFrameSectionCount>& Sections() const { return _sections; }
  int64_t TotalNanoseconds() const;

 private:
  static inline FrameTimer* _active = nullptr;
  std::array<int64_t, kFrameSectionCount> _sections{};
  FrameSection _current = FrameSection::GameUpdate;
  int64_t _since = 0;
};

/// Charges the time of a scope to one section (and gives the time back to the enclosing
/// section when it ends).
class TimedSection {
 public:
  explicit TimedSection(FrameSection section) : _timer(FrameTimer::Active()) {
    if (_timer) _previous = _timer->Enter(section);
  }
  ~TimedSection() {
    if (_timer) _timer->Enter(_previous);
  }
  TimedSection(const TimedSection&) = delete;
  TimedSection& operator=(const TimedSection&) = delete;

 private:
  FrameTimer* _timer;
  FrameSection _previous = FrameSection::GameUpdate;
};

}  // namespace engine
