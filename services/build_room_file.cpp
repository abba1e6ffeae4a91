/*
 * Turns a list of placed objects into JSON text and back, and keeps that text in a single file.
 * Load reads a size-limited file and hands it to the decoder, which returns either the complete
 * list or an error. On an error Load tries to move the file aside, logs a warning and returns an
 * empty list. Save encodes the list, writes it as a pending file and then commits it.
 */
#include "services/build_room_file.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "engine/core/input_file.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/storage/pending_file.h"

namespace Brakkon {

namespace {

namespace fs = std::filesystem;

// The encoder writes this number and the decoder accepts no other, so raising it makes Load treat
// existing files as damaged.
constexpr int kFormat = 1;
/// Well above kMaxPlacedObjects lines of about 120 bytes.
constexpr size_t kMaxFileBytes = 1024 * 1024;

std::string Number(float v) {
  // Shortest text that reads back as the same float.
  if (v == 0) v = 0;  // no "-0" in the file
  char buffer[32];
  // Nine significant digits are enough to restore any 32-bit float; 0.1f is written as
  // 0.100000001. The longest finite result, such as -1.17549435e-38, has 15 characters and fits
  // the buffer.
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}

std::string Triple(const engine::Vec3& v) {
  return "[" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "]";
}

/// `value` as a vector of three finite numbers within the room's reach, or an error.
std::string ReadTriple(const nlohmann::json& value, engine::Vec3& out) {
  if (!value.is_array() || value.size() != 3) return "needs three numbers";
  for (int i = 0; i < 3; ++i) {
    const nlohmann::json& n = value[static_cast<size_t>(i)];
    if (!n.is_number()) return "needs three numbers";
    // The range is checked on the double, before narrowing: 1e300 is a finite double but does not
    // fit a float. A value exactly at the limit is accepted. On an error the output may be partly
    // filled, and the caller discards the object.
    const double d = n.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxPlacedCoordinate)
      return "has a number beyond " + Number(kMaxPlacedCoordinate);
    out[i] = static_cast<float>(d);
  }
  return {};
}

}  // namespace

std::string EncodeBuildRoom(std::span<const PlacedObject> objects) {
  std::string text = "{\n  \"format\": " + std::to_string(kFormat) + ",\n  \"objects\": [";
  for (size_t i = 0; i < objects.size(); ++i) {
    const PlacedObject& o = objects[i];
    text += i == 0 ? "\n" : ",\n";
    // Dumping the path through the JSON library adds the quotes and escapes characters such as
    // quotes and backslashes inside it.
    text += "    {\"template\": " + nlohmann::json(o.templatePath).dump() +
            ", \"position\": " + Triple(o.position) + ", \"rotation\": " + Triple(o.rotation) + "}";
  }
  text += objects.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

engine::Result<std::vector<PlacedObject>> DecodeBuildRoom(std::string_view text,
                                                          std::string_view fileName) {
  auto parsed = engine::ParseJson(text, fileName);
  if (!parsed) return engine::Fail(parsed.error);
  const std::string file(fileName);
  const nlohmann::json& root = parsed.value;
  if (!root.is_object()) return engine::Fail(file + ": expected an object");
  // The presence test must come first, because reading a missing key from a const JSON object is
  // not allowed.
  if (!root.contains("format") || root["format"] != kFormat)
    return engine::Fail(file + ": \"format\" must be " + std::to_string(kFormat));
  if (!root.contains("objects") || !root["objects"].is_array())
    return engine::Fail(file + ": \"objects\" must be an array");
  const nlohmann::json& list = root["objects"];
  // The count is checked before the reserve below, so a file cannot request room for more than the
  // limit.
  if (list.size() > kMaxPlacedObjects)
    return engine::Fail(file + ": " + std::to_string(list.size()) + " objects, more than " +
                        std::to_string(kMaxPlacedObjects));
  std::vector<PlacedObject> objects;
  objects.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& entry = list[i];
    const std::string where = file + ": object " + std::to_string(i);
    // The order of the tests matters: the string is fetched only once the entry is known to be an
    // object with a string under that key, as fetching another type would throw.
    if (!entry.is_object() || !entry.contains("template") || !entry["template"].is_string() ||
        entry["template"].get<std::string>().empty())
      return engine::Fail(where + " needs a \"template\"");
    PlacedObject object;
    object.templatePath = entry["template"].get<std::string>();
    for (const char* field : {"position", "rotation"}) {
      if (!entry.contains(field)) return engine::Fail(where + " needs \"" + field + "\"");
      // The first letter of the field name picks the target: 'p' is the position, anything else
      // the rotation. Another field in the list above would need its own case here.
      engine::Vec3& target = field[0] == 'p' ? object.position : object.rotation;
      if (std::string error = ReadTriple(entry[field], target); !error.empty())
        return engine::Fail(where + ": \"" + field + "\" " + error);
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

std::vector<PlacedObject> BuildRoomFile::Load(bool* damaged) const {
  // The flag tells two empty results apart: a missing file leaves it false, while a file that
  // cannot be read or decoded sets it to true.
  if (damaged) *damaged = false;
  std::error_code ec;
  // A link at the name counts as a file (it is set aside as it is, never followed on write).
  if (!fs::exists(_file, ec) && !fs::is_symlink(_file, ec)) return {};
  std::string failure;
  auto bytes = engine::ReadInputFile(_file, kMaxFileBytes);
  if (bytes) {
    auto objects = DecodeBuildRoom(bytes.value, _file.string());
    if (objects) return std::move(objects.value);
    failure = objects.error;
  } else {
    failure = bytes.error;
  }
  if (damaged) *damaged = true;
  fs::path bad = _file;
  // Appends to the name without a separator, so room.json becomes room.json.bad in the same
  // directory.
  bad += ".bad";
  // rename() moves the entry itself: a link is moved, not followed, and an older
  // "<file>.bad" is replaced.
  std::string message = "The build room could not be read (" + failure + "); it starts empty";
  // If the rename fails, the file stays under its own name and the warning leaves out this part.
  if (::rename(_file.c_str(), bad.c_str()) == 0)
    message += ", the file was kept as '" + bad.string() + "'";
  engine::Log::Warning(message);
  return {};
}

engine::Status BuildRoomFile::Save(std::span<const PlacedObject> objects) const {
  const std::string text = EncodeBuildRoom(objects);
  auto pending = engine::PendingFile::Write(
      _file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // A failed write returns here, before the commit.
  if (!pending) return engine::Fail(pending.error);
  return pending.value.Commit();
}

engine::Status BuildRoomFile::Remove() const {
  std::error_code ec;
  // A file that does not exist is no error for this call, so removing twice succeeds. For a link,
  // the link itself is removed and not its target.
  fs::remove(_file, ec);
  if (ec) return engine::Fail("'" + _file.string() + "' could not be removed: " + ec.message());
  return {};
}

}  // namespace Brakkon
