#pragma once
// --frame-times: one CSV row per frame with the frame's CPU time on the main thread and
// its share in each engine section (microseconds), and a summary of the run at the end.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/frame_timing.h"

namespace Brakkon::app {

/// Worst, 99th-percentile and median of a run's frame totals.
struct FrameTimeSummary {
  size_t frames = 0;
  double worstMs = 0, p99Ms = 0, medianMs = 0;
};

/// Summary of frame totals given in microseconds (p99: the frame that 99 % of the frames
/// do not exceed, nearest rank).
FrameTimeSummary SummariseFrameTimes(std::vector<int64_t> totalsUs);

class FrameTimesRecorder {
 public:
  /// Opens the CSV file and writes its header; false with `error` set when it cannot.
  bool Open(const std::string& path, std::string& error);
  ~FrameTimesRecorder() { Close(); }
  /// The timer the frame loop brackets each frame with (active while recording).
  engine::FrameTimer& Timer() { return _timer; }
  void BeginFrame();
  /// Ends frame number `frame` and writes its row.
  void EndFrame(uint64_t frame);
  /// Flushes the file; false when a write failed.
  bool Close();
  FrameTimeSummary Summary() const { return SummariseFrameTimes(_totalsUs); }

 private:
  engine::FrameTimer _timer;
  std::ofstream _out;
  std::vector<int64_t> _totalsUs;
  std::string _row;
};

}  // namespace Brakkon::app
