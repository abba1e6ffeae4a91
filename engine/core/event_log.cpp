#include "engine/core/event_log.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace engine {
namespace {

std::FILE* gLog = nullptr;

}  // namespace

bool EventLog::Open(const std::string& path, std::string& error) {
  Close();
  gLog = std::fopen(path.c_str(), "w");
  if (!gLog) {
    error = "cannot write the event log " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void EventLog::Close() {
  if (gLog) std::fclose(gLog);
  gLog = nullptr;
}

bool EventLog::IsOpen() {
  return gLog != nullptr;
}

void EventLog::Write(std::string_view event, std::initializer_list<Field> fields) {
  if (!gLog) return;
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
  const std::string text = line.dump();
  std::fwrite(text.data(), 1, text.size(), gLog);
  std::fputc('\n', gLog);
  std::fflush(gLog);
}

}  // namespace engine
