#include "app/run_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/storage/data_folder.h"
#include "engine/storage/settings_store.h"

namespace Brakkon::app {
namespace {

namespace fs = std::filesystem;

// The path resolved as far as it exists. Made absolute first: a relative path none of whose
// parts exist would otherwise stay relative ("a.txt") while its twin ("./a.txt") resolves.
fs::path Resolved(const fs::path& p, std::error_code& ec) {
  const fs::path absolute = fs::absolute(p, ec);
  if (ec) return {};
  return fs::weakly_canonical(absolute, ec);
}

// One file under either name: the same inode when both exist, else the same resolved path.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
  const fs::path ca = Resolved(a, ec);
  if (ec) return false;
  const fs::path cb = Resolved(b, ec);
  return !ec && ca == cb;
}

bool Inside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path f = Resolved(file, ec);
  if (ec) return false;
  const fs::path d = Resolved(folder, ec);
  if (ec) return false;
  auto [end, unused] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  (void)unused;
  return end == d.end();
}

}  // namespace

engine::Status CheckRunFiles(const Options& o) {
  std::vector<std::pair<const char*, fs::path>> inputs;
  if (!o.script.empty()) inputs.emplace_back("--script", o.script);
  const fs::path dataFolder =
      o.dataDir.empty() ? engine::DataFolder::DefaultPath() : fs::path(o.dataDir);
  if (!dataFolder.empty())
    inputs.emplace_back("the settings file", dataFolder / engine::SettingsStore::kDefaultFileName);

  std::vector<std::pair<const char*, fs::path>> outputs;
  if (!o.logFile.empty()) outputs.emplace_back("--log", o.logFile);
  if (!o.eventLog.empty()) outputs.emplace_back("--log-events", o.eventLog);
  if (!o.screenshot.empty()) outputs.emplace_back("--screenshot", o.screenshot);
  if (!o.frameTimes.empty()) outputs.emplace_back("--frame-times", o.frameTimes);

  for (size_t i = 0; i < outputs.size(); ++i) {
    const auto& [option, file] = outputs[i];
    for (const auto& [inputName, input] : inputs)
      if (SameFile(file, input))
        return engine::Fail(std::string(option) + " " + file.string() + " is " + inputName +
                            ": it would be overwritten");
    for (size_t j = 0; j < i; ++j)
      if (SameFile(file, outputs[j].second))
        return engine::Fail(std::string(option) + " and " + outputs[j].first +
                            " name the same file " + file.string());
    std::error_code ec;
    if (fs::is_directory(file, ec))
      return engine::Fail(std::string(option) + " " + file.string() + " is a folder");
  }

  if (!o.logFile.empty()) {
    const fs::path folder = fs::absolute(fs::path(o.logFile)).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      // Only the game's own folder is made on demand; anywhere else a missing folder is a typo.
      if (dataFolder.empty() || !Inside(folder, dataFolder))
        return engine::Fail("--log " + o.logFile + ": the folder " + folder.string() +
                            " does not exist");
      fs::create_directories(folder, ec);
      if (ec)
        return engine::Fail("--log " + o.logFile + ": cannot create " + folder.string() + ": " +
                            ec.message());
    }
  }
  return {};
}

}  // namespace Brakkon::app
