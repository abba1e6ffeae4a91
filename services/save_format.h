#pragma once
// The save file's format:
//
//   bytes 0..15   the initialisation vector of this save (random)
//   bytes 16..    AES-256-CBC, PKCS#7 padded, of the record's JSON text:
//                 {"minigameRaptorUnlocked":true,"minigameRaptorHighScore":1520}
//
// and the key, kept apart from the file in the settings as standard Base64 (44 characters).
// Reading is a plain function of the file's bytes and the key text, so that anything at
// all can be fed to it: whatever is not a save written with that key fails with a reason
// and never yields a partly read record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "services/persisted_data.h"

namespace Brakkon {

struct EncodedSave {
  std::vector<uint8_t> file;
  /// The key in Base64, for the settings.
  std::string key;
};

/// The record's JSON text, fields in declaration order.
std::string PersistedDataJson(const PersistedData& data);
/// The record from JSON text: an object whose known fields have the right types (a missing
/// field keeps its default; other keys are ignored).
engine::Result<PersistedData> ParsePersistedData(std::string_view json);

/// `data` encrypted under a fresh random key and initialisation vector.
engine::Result<EncodedSave> EncodeSave(const PersistedData& data);
/// The record in `file`, decrypted with the Base64 key `key`.
engine::Result<PersistedData> DecodeSave(std::span<const uint8_t> file, std::string_view key);

}  // namespace Brakkon
