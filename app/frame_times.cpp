/*
 * Records the CPU time of each frame as a CSV row and keeps the totals for a closing summary. Open
 * must succeed first, as it writes the header and makes the recorder's timer the active one;
 * BeginFrame and EndFrame then bracket each frame, and Close releases the timer and reports write
 * failures.
 */
#include "app/frame_times.h"

#include <algorithm>

namespace Brakkon::app {

// Takes the totals by value because sorting reorders them. An empty list gives a summary of zeros.
FrameTimeSummary SummariseFrameTimes(std::vector<int64_t> totalsUs) {
  FrameTimeSummary s;
  s.frames = totalsUs.size();
  if (totalsUs.empty()) return s;
  std::sort(totalsUs.begin(), totalsUs.end());
  const size_t n = totalsUs.size();
  auto ms = [](int64_t us) { return static_cast<double>(us) / 1000.0; };
  s.worstMs = ms(totalsUs.back());
  // Nearest rank: the smallest value with at least 99 % of the frames at or below it.
  const size_t rank = (n * 99 + 99) / 100;
  // Adding 99 rounds the division up: 200 frames give rank 198, index 197, while 10 frames give
  // rank 10, the worst one.
  s.p99Ms = ms(totalsUs[std::min(n, std::max<size_t>(rank, 1)) - 1]);
  s.medianMs = n % 2 ? ms(totalsUs[n / 2]) : (ms(totalsUs[n / 2 - 1]) + ms(totalsUs[n / 2])) / 2;
  return s;
}

bool FrameTimesRecorder::Open(const std::string& path, std::string& error) {
  _out.open(path, std::ios::out | std::ios::trunc);
  if (!_out) {
    error = "cannot write the frame times file " + path;
    return false;
  }
  _out << "frame,total";
  for (int i = 0; i < engine::kFrameSectionCount; ++i)
    _out << ',' << engine::FrameSectionName(static_cast<engine::FrameSection>(i));
  _out << '\n';
  _totalsUs.reserve(1 << 16);
  engine::FrameTimer::SetActive(&_timer);
  return true;
}

void FrameTimesRecorder::BeginFrame() {
  _timer.BeginFrame();
}

void FrameTimesRecorder::EndFrame(uint64_t frame) {
  _timer.EndFrame();
  // Microseconds of each section, rounded down; the total is the sum of the nanoseconds.
  const int64_t total = _timer.TotalNanoseconds() / 1000;
  _totalsUs.push_back(total);
  _row.clear();
  _row += std::to_string(frame);
  _row += ',';
  _row += std::to_string(total);
  // Each section is rounded down separately, so the columns can add up to less than the total: two
  // sections of 1600 ns show as 1 and 1, their total as 3.
  for (int64_t ns : _timer.Sections()) {
    _row += ',';
    _row += std::to_string(ns / 1000);
  }
  _row += '\n';
  _out << _row;
}

bool FrameTimesRecorder::Close() {
  if (engine::FrameTimer::Active() == &_timer) engine::FrameTimer::SetActive(nullptr);
  // A repeated Close, such as the destructor's after Run has closed the file, ends here and
  // reports success.
  if (!_out.is_open()) return true;
  // Flushed before the state is read, so a failure to write buffered rows is noticed.
  _out.flush();
  const bool ok = static_cast<bool>(_out);
  _out.close();
  return ok;
}

}  // namespace Brakkon::app
