/*
 * Turns each event into one line of JSON and appends it to the single sink in gLog, either a file
 * or a caller's string. Opening one closes the other, so at most one is set. A failed write drops
 * the file and keeps the message, after which Write returns at once until a log is opened again.
 */
#include "engine/core/event_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

struct Sink {
  std::FILE* file = nullptr;
  std::string* memory = nullptr;
  std::string path;
  std::string writeError;
  bool Open() const { return file || memory; }
};

Sink gLog;

void FailWrite(int error) {
  gLog.writeError = "cannot write the event log " + gLog.path + ": " + std::strerror(error);
  Log::Error(gLog.writeError);
  std::fclose(gLog.file);
  gLog.file = nullptr;
}

}  // namespace

Status EventLog::Open(const std::string& path) {
  Close();
  gLog.writeError.clear();
  gLog.file = std::fopen(path.c_str(), "w");
  if (!gLog.file) return Fail("cannot write the event log " + path + ": " + std::strerror(errno));
  gLog.path = path;
  return {};
}

// Only the buffer's address is kept, so it must stay alive until Close or the next opening.
void EventLog::OpenInMemory(std::string& buffer) {
  Close();
  gLog.writeError.clear();
  gLog.memory = &buffer;
}

void EventLog::Close() {
  if (gLog.file && std::fclose(gLog.file) != 0 && gLog.writeError.empty()) {
    gLog.file = nullptr;
    FailWrite(errno);
  }
  gLog.file = nullptr;
  gLog.memory = nullptr;
}

bool EventLog::IsOpen() {
  return gLog.Open();
}

const std::string& EventLog::WriteError() {
  return gLog.writeError;
}

void EventLog::Write(std::string_view event, std::initializer_list<Field> fields) {
  if (!gLog.Open()) return;
  // The ordered type keeps insertion order: frame and t (only while an engine exists), event, then
  // the fields as passed.
  nlohmann::ordered_json line;
  if (Engine::Exists()) {
    const Clock& clock = Engine::Get().GetClock();
    line["frame"] = clock.FrameCount();
    line["t"] = clock.GameTime();
  }
  line["event"] = event;
  for (const Field& f : fields) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, Vec3>)
            line[std::string(f.name)] = {v.x, v.y, v.z};
          else
            line[std::string(f.name)] = v;
        },
        f.value);
  }
  std::string text = line.dump();
  text += '\n';
  if (gLog.memory) {
    *gLog.memory += text;
    return;
  }
  // Cleared first so that a stale errno is not reported; EIO stands in when a failure sets none.
  // Flushing each line makes a full disk show up here.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), gLog.file) != text.size() ||
      std::fflush(gLog.file) != 0)
    FailWrite(errno ? errno : EIO);
}

}  // namespace engine
