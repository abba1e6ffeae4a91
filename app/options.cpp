/*
 * Turns the command line into an Options value, or into an exit code when the program should not
 * go on. CLI11 checks each option by itself during the parse. Afterwards come the steps it does
 * not cover: noting whether the frame time was given, converting the seed from text, and refusing
 * a screenshot that the other options make impossible.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace Brakkon::app {

// An empty result means carry on. Options that were not given keep the defaults they have in
// Options, so the caller passes in a fresh one.
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  CLI::App cli{"Brakkon: a touch-driven physics sandbox. Pick a room and wreck it."};
  cli.add_flag("--headless", o.headless, "Run without a window, sound or GPU");
  // 0 is allowed and means no frame limit.
  cli.add_option("--frames", o.frames, "Quit after this many frames")
      ->check(CLI::Range(0, 1000000000));
  // Read as text: a number parser would take "-1" as a huge seed, or wrap one too large.
  std::string seedText;
  cli.add_option(
      "--seed", seedText,
      "Seed of the random numbers (0 to 18446744073709551615), so a run replays exactly");
  cli.add_option("--scene", o.scene, "Scene to start in (default: the first in the build list)");
  cli.add_option("--assets", o.assetsDir, "Content folder")->check(CLI::ExistingDirectory);
  cli.add_option("--data-dir", o.dataDir, "Folder for settings and saved progress");
  cli.add_option("--log", o.logFile, "Also write the log to this file");
  // The length test comes first, so substr cannot start before the text and a bare ".png" is
  // refused. The comparison is case-sensitive: "shot.PNG" is refused too.
  cli.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file")
      ->check([](const std::string& s) {
        return s.size() > 4 && s.substr(s.size() - 4) == ".png" ? std::string{}
                                                                : std::string{"must end in .png"};
      });
  cli.add_option("--script", o.script, "Run the steps of this JSON script")
      ->check(CLI::ExistingFile);
  cli.add_option("--log-events", o.eventLog, "Write one JSON line per game event to this file");
  cli.add_option("--language", o.language, "Language to start in (English, Japanese, Arabic, ...)")
      ->check(CLI::IsMember({"Arabic", "Chinese", "Dutch", "English", "French", "Filipino",
                             "German", "Hebrew", "Indonesian", "Italian", "Japanese", "Korean",
                             "Malay", "Polish", "Portuguese", "Russian", "Spanish", "Swedish",
                             "Thai", "Turkish"}));
  cli.add_option("--frame-times", o.frameTimes,
                 "Write each frame's CPU time by engine section (microseconds) to this CSV "
                 "file, and a summary at the end");
  cli.add_flag("--fullscreen", o.fullscreen, "Start in full screen");
  cli.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(160, 16384));
  cli.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(120, 16384));
  // The option is kept so that its count can be read after the parse; the value alone could not
  // tell a given 1/60 from the default.
  CLI::Option* frameTime =
      cli.add_option("--frame-time", o.frameSeconds,
                     "Seconds per frame (headless and scripted runs; windowed runs too when given)")
          ->check(CLI::Range(0.001, 1.0))
          ->check(CLI::Validator(
              [](std::string& s) {
                // NaN compares false with both ends of the range above.
                double v = 0;
                // std::stod throws on text that does not start with a number and on values too
                // large for a double; both become an ordinary option error.
                try {
                  v = std::stod(s);
                } catch (const std::exception&) {
                  return std::string("must be a number");
                }
                return std::isfinite(v) ? std::string{} : std::string("must be a finite number");
              },
              "FINITE"));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Prints the error or the help text and gives the matching exit code, which is 0 for --help.
    return cli.exit(e);
  }
  o.fixedFrameTime = frameTime->count() > 0;
  // Without --seed the default seed in Options stays.
  if (!seedText.empty()) {
    const char* begin = seedText.data();
    const char* end = begin + seedText.size();
    // from_chars stops at the first character that is not a digit, so "12x" leaves at short of
    // end, and 18446744073709551616 sets an out-of-range error. The whole text must be used up
    // without an error.
    auto [at, error] = std::from_chars(begin, end, o.seed);
    if (seedText.front() == '-' || seedText.front() == '+' || error != std::errc{} || at != end) {
      std::fprintf(stderr,
                   "--seed: %s is not a seed: give a whole number from 0 to "
                   "18446744073709551615\n",
                   seedText.c_str());
      return 2;
    }
  }
  // Without a frame count the loop has no last frame, so the picture would never be requested.
  if (!o.screenshot.empty() && o.frames == 0) {
    std::fprintf(stderr, "--screenshot needs --frames N: the picture is taken at frame N\n");
    return 2;
  }
  if (!o.screenshot.empty() && o.headless) {
    std::fprintf(stderr, "--screenshot needs a window: leave out --headless\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace Brakkon::app
