// Settings files: opened from arbitrary bytes, then saved again, in a private folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/storage/settings_store.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One private folder for the whole run, taken away when the fuzzer exits.
  struct RunFolder {
    std::filesystem::path path;
    ~RunFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const RunFolder folder = [] {
    engine::Log::SetLevel(engine::Log::Level::Off);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brakkon-settings-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return RunFolder{pattern};
  }();
  const std::filesystem::path file = folder.path / "settings.json";
  std::filesystem::remove(folder.path / "settings.json.bad");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::SettingsStore store(file);
  (void)store.GetString("USER_LOCALE");
  store.SetInt("fuzz", 1);
  (void)store.Save();
  return 0;
}
