// The frame budget under mayhem: the furnished room through a fixed script of rockets
// into the barrels and dummies, pistol sprays at the brick wall and the glass, arrows and
// a reset every six seconds, headless and pinned to one core. Prints the worst, 99th
// percentile and median frame, each section's share of the run, the reset frames, and as
// its last line `mayhem worst frame ms: W` (the figure the budget of 8 ms is about).
//
//   build/brakkon_mayhem_bench [--cpu N] [--keep DIR] [--script FILE] [--assets DIR]
//
// --assets runs another content folder (a copy with one component switched off, to
// measure what that component takes off the frames).
//
// With --script bench/mayhem/reset_script.json it resets the intact room twice a second
// instead (the reset frames' line is then the cost of resetting an untouched room; in the
// mayhem every reset replaces a wrecked one). The reset frames are also split into those
// that switched on the copy made ahead and those that came before it was ready and built
// the room in their frame (bench/mayhem/reset_twice_script.json: each reset pressed twice).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/frame_times.h"
#include "app/options.h"
#include "bench/support/pin_core.h"

using Brakkon::bench::PinToOneCore;

namespace {

struct Row {
  long frame = 0;
  std::vector<long> values;  // total, then the sections
};

}  // namespace

int main(int argc, char** argv) {
  int cpu = -1;
  std::string keep;
  std::string script = BRAKKON_MAYHEM_SCRIPT;
  std::string assets = BRAKKON_ASSETS;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--cpu") cpu = std::atoi(argv[i + 1]);
    if (flag == "--keep") keep = argv[i + 1];
    if (flag == "--script") script = argv[i + 1];
    if (flag == "--assets") assets = argv[i + 1];
  }
  const int pinned = PinToOneCore(cpu);
  std::printf("pinned to core %d\n", pinned);

  const std::filesystem::path dir = keep.empty()
                                        ? std::filesystem::temp_directory_path() / "brakkon_mayhem"
                                        : std::filesystem::path(keep);
  std::filesystem::create_directories(dir);
  Brakkon::app::Options options;
  options.headless = true;
  options.seed = 1;
  options.scene = "Brakkon";
  options.assetsDir = assets;
  options.dataDir = (dir / "data").string();
  options.script = script;
  options.eventLog = (dir / "events.jsonl").string();
  options.frameTimes = (dir / "frames.csv").string();
  {
    Brakkon::app::Application app(options);
    if (app.Run() != 0) {
      std::fprintf(stderr, "the mayhem run failed\n");
      return 1;
    }
  }

  std::ifstream in(options.frameTimes);
  std::string line, header;
  std::getline(in, header);
  std::vector<std::string> names;
  {
    std::stringstream h(header);
    for (std::string name; std::getline(h, name, ',');)
      names.push_back(name);
  }
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    std::stringstream s(line);
    Row r;
    std::string cell;
    std::getline(s, cell, ',');
    r.frame = std::stol(cell);
    while (std::getline(s, cell, ','))
      r.values.push_back(std::stol(cell));
    rows.push_back(std::move(r));
  }
  // The frames the script reset the room in (every 6 s at 60 frames a second).
  std::vector<long> resetFrames, builtFrames;
  {
    std::ifstream events(options.eventLog);
    for (std::string e; std::getline(events, e);) {
      if (e.find("\"event\":\"room_reset\"") == std::string::npos) continue;
      const long frame = std::stol(e.substr(e.find(':') + 1));
      resetFrames.push_back(frame);
      // A reset before the copy made ahead was ready, which built the room in its frame.
      if (e.find("\"prepared\":false") != std::string::npos) builtFrames.push_back(frame);
    }
  }

  // The first frame builds the interface's text and is start-up, not play.
  std::vector<int64_t> totals, resets, others, preparedResets, builtResets;
  std::vector<double> sums(names.size(), 0.0);
  for (const Row& r : rows) {
    if (r.frame == 1) continue;
    totals.push_back(r.values[0]);
    const bool reset =
        std::find(resetFrames.begin(), resetFrames.end(), r.frame) != resetFrames.end();
    (reset ? resets : others).push_back(r.values[0]);
    if (reset) {
      const bool built =
          std::find(builtFrames.begin(), builtFrames.end(), r.frame) != builtFrames.end();
      (built ? builtResets : preparedResets).push_back(r.values[0]);
    }
    for (size_t i = 0; i < r.values.size() && i + 1 < names.size(); ++i)
      sums[i + 1] += static_cast<double>(r.values[i]);
  }
  const Brakkon::app::FrameTimeSummary all = Brakkon::app::SummariseFrameTimes(totals);
  const Brakkon::app::FrameTimeSummary reset = Brakkon::app::SummariseFrameTimes(resets);
  const Brakkon::app::FrameTimeSummary other = Brakkon::app::SummariseFrameTimes(others);
  std::printf("frames %zu (first frame left out: %.3f ms)\n", all.frames,
              rows.empty() ? 0.0 : rows[0].values[0] / 1000.0);
  std::printf("all frames:      worst %.3f ms, p99 %.3f ms, median %.3f ms\n", all.worstMs,
              all.p99Ms, all.medianMs);
  std::printf("reset frames:    worst %.3f ms, median %.3f ms (%zu resets)\n", reset.worstMs,
              reset.medianMs, reset.frames);
  const Brakkon::app::FrameTimeSummary prepared = Brakkon::app::SummariseFrameTimes(preparedResets);
  const Brakkon::app::FrameTimeSummary built = Brakkon::app::SummariseFrameTimes(builtResets);
  std::printf("  on a copy made ahead: worst %.3f ms, median %.3f ms (%zu)\n", prepared.worstMs,
              prepared.medianMs, prepared.frames);
  std::printf("  built in the frame:   worst %.3f ms, median %.3f ms (%zu)\n", built.worstMs,
              built.medianMs, built.frames);
  std::printf("reset worst frame ms: %.3f\n", reset.worstMs);
  std::printf("other frames:    worst %.3f ms, p99 %.3f ms\n", other.worstMs, other.p99Ms);
  std::printf("share of the run's CPU time by section:\n");
  for (size_t i = 2; i < names.size(); ++i)
    std::printf("  %-17s %5.1f %%\n", names[i].c_str(), 100.0 * sums[i] / std::max(1.0, sums[1]));
  std::printf("mayhem particle share %%: %.1f\n",
              100.0 * sums[std::find(names.begin(), names.end(), "particles") - names.begin()] /
                  std::max(1.0, sums[1]));
  std::printf("mayhem worst frame ms: %.3f\n", all.worstMs);
  return 0;
}
