#pragma once
// A file replacement in two steps, for saves that must change together with something else
// (a file and the key stored for it):
//
//   auto pending = PendingFile::Write(file, bytes);   // a temporary beside `file`, flushed
//   if (!pending) ...;                                // `file` untouched
//   ... store what belongs with the new file ...
//   if (Status s = pending.value.Commit(); !s) ...;   // renamed over `file`
//
// A PendingFile dropped without Commit() removes its temporary, so `file` is either the old
// file whole or the new one whole. The temporary is readable by its owner only, and the
// rename replaces whatever entry `file` is (a symbolic link included) without writing
// through it. Temporaries are named "<file>.tmp-XXXXXX", like the settings store's.

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/core/result.h"

namespace engine {

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  /// Writes `bytes` to a new temporary beside `file` and flushes it to disk.
  static Result<PendingFile> Write(const std::filesystem::path& file,
                                   std::span<const uint8_t> bytes);
  /// Renames the temporary over the target; afterwards nothing is pending.
  Status Commit();
  /// Removes the temporary; the target stays as it was.
  void Discard();
  bool IsPending() const { return !_temporary.empty(); }

 private:
  std::filesystem::path _target;
  std::filesystem::path _temporary;
};

}  // namespace engine
