/*
 * Both classes tie an outside resource to an object's lifetime: one creates a directory and
 * deletes it on destruction, the other holds the engine's log sink until it goes. Paths taken from
 * the folder are therefore good only while it is in scope. The two file helpers move bytes in
 * binary mode, so what a test writes is what it reads back.
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards, and a
// recorder of the log lines written meanwhile.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace storage_test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brakkon-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own buffer, and _path is
    // set only after it has run.
    if (!::mkdtemp(pattern.data())) std::abort();
    _path = pattern;
  }
  ~TempFolder() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogRecorder {
 public:
  LogRecorder() {
    // The lambda captures nothing, so the recorder travels as the user pointer; the object must
    // stay at this address until the destructor takes the sink away.
    engine::Log::SetSink(
        [](engine::Log::Level level, std::string_view line, void* user) {
          auto* self = static_cast<LogRecorder*>(user);
          // Lines below Warning are dropped, so Contains cannot be used to look for informational
          // messages.
          if (level >= engine::Log::Level::Warning) self->lines.emplace_back(line);
        },
        this);
  }
  ~LogRecorder() { engine::Log::SetSink(nullptr, nullptr); }
  bool Contains(std::string_view text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

}  // namespace storage_test
