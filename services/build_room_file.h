#pragma once
// The build room a player made, kept in the data folder as a readable content file of the
// placed templates and their poses (position in metres, rotation as Euler degrees):
//
//   {
//     "format": 1,
//     "objects": [
//       {"template": "Props/Breakables/ExplosiveBarrel", "position": [0.5, 0, 1.2], "rotation": [0,
//       0, 0]}
//     ]
//   }
//
// Saves write a flushed owner-only temporary beside the file and rename it over the file, so
// the file is always the old one whole or the new one whole, and a link at the file's name
// is replaced, never written through. A file that cannot be read (damaged, not this format,
// not a regular file) is moved aside as "<file>.bad" with one log line, and the room starts
// empty; the next save writes a fresh file.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "engine/math/vec.h"

namespace Brakkon {

/// One placed template and its pose.
struct PlacedObject {
  std::string templatePath;
  engine::Vec3 position;
  engine::Vec3 rotation;  ///< Euler degrees, as in content files
};

/// More than a room holds playably; a file with more is refused as damaged.
inline constexpr size_t kMaxPlacedObjects = 500;
/// A pose further out than this (metres) is not a pose in a room.
inline constexpr float kMaxPlacedCoordinate = 1000.0f;

/// The file's text: one object a line, so it reads and diffs well.
std::string EncodeBuildRoom(std::span<const PlacedObject> objects);
/// The objects of a file's text (`fileName` names it in errors).
engine::Result<std::vector<PlacedObject>> DecodeBuildRoom(std::string_view text,
                                                          std::string_view fileName);

class BuildRoomFile {
 public:
  static constexpr std::string_view kFileName = "build_room.json";

  explicit BuildRoomFile(std::filesystem::path file) : _file(std::move(file)) {}

  /// The saved objects: none when there is no file; none, with the file set aside and one
  /// warning, when it cannot be read (`damaged` then tells).
  std::vector<PlacedObject> Load(bool* damaged = nullptr) const;
  /// Replaces the file with `objects`; on failure (logged by the caller) the old file stays.
  engine::Status Save(std::span<const PlacedObject> objects) const;
  /// Removes the file (a missing one is fine).
  engine::Status Remove() const;

  const std::filesystem::path& Path() const { return _file; }

 private:
  std::filesystem::path _file;
};

}  // namespace Brakkon
