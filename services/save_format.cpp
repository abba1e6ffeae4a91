/*
 * Turns a record into encrypted file bytes plus a Base64 key, and back. EncodeSave builds the JSON
 * text, encrypts it and puts the initialisation vector in front; DecodeSave checks key and size,
 * splits off that vector, decrypts and passes the text to ParsePersistedData. Failures come back
 * as results with a reason, and nothing here touches the disk or the settings.
 */
#include "services/save_format.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/crypto/aes_cbc.h"

namespace Brakkon {
namespace {

using Json = nlohmann::json;

// Far above any record this game writes (about 70 bytes of JSON).
constexpr size_t kMaxSaveBytes = 64 * 1024;

}  // namespace

std::string PersistedDataJson(const PersistedData& data) {
  return std::string("{\"minigameRaptorUnlocked\":") +
         (data.minigameRaptorUnlocked ? "true" : "false") +
         ",\"minigameRaptorHighScore\":" + std::to_string(data.minigameRaptorHighScore) + "}";
}

engine::Result<PersistedData> ParsePersistedData(std::string_view json) {
  const Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded()) return engine::Fail("the record is not JSON");
  if (!doc.is_object()) return engine::Fail("the record is not a JSON object");
  PersistedData data;
  if (auto it = doc.find("minigameRaptorUnlocked"); it != doc.end()) {
    if (!it->is_boolean()) return engine::Fail("minigameRaptorUnlocked is not true or false");
    data.minigameRaptorUnlocked = it->get<bool>();
  }
  if (auto it = doc.find("minigameRaptorHighScore"); it != doc.end()) {
    // The library stores non-negative integers as unsigned, so 1520 comes through here and -5
    // through the next branch. 9223372036854775808 is refused because the cast would turn it
    // negative; 1.5 fits neither branch and is refused too.
    if (it->is_number_unsigned()) {
      if (it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return engine::Fail("minigameRaptorHighScore is beyond 64 bits");
      data.minigameRaptorHighScore = static_cast<int64_t>(it->get<uint64_t>());
    } else if (it->is_number_integer()) {
      data.minigameRaptorHighScore = it->get<int64_t>();
    } else {
      return engine::Fail("minigameRaptorHighScore is not a whole number");
    }
  }
  return data;
}

engine::Result<EncodedSave> EncodeSave(const PersistedData& data) {
  platform::AesKey key;
  platform::AesIv iv;
  if (!platform::RandomBytes(key) || !platform::RandomBytes(iv))
    return engine::Fail("no random bytes for a new key");
  const std::string json = PersistedDataJson(data);
  auto cipher = platform::AesCbcEncrypt(
      key, iv, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
  if (!cipher) return engine::Fail(cipher.error);
  EncodedSave save;
  // For an unlocked game with a high score of 1520 the JSON is 62 bytes, padding brings it to 64,
  // and the vector makes the file 80.
  save.file.resize(iv.size() + cipher.value.size());
  std::copy(iv.begin(), iv.end(), save.file.begin());
  std::copy(cipher.value.begin(), cipher.value.end(), save.file.begin() + iv.size());
  save.key = platform::Base64Encode(key);
  return save;
}

engine::Result<PersistedData> DecodeSave(std::span<const uint8_t> file, std::string_view key) {
  auto keyBytes = platform::Base64Decode(key);
  // The copy into the fixed-size aesKey further down relies on this size check; a longer key would
  // overrun it.
  if (!keyBytes || keyBytes.value.size() != platform::kAesKeyBytes)
    return engine::Fail("the stored key is not a 32-byte Base64 key");
  if (file.empty()) return engine::Fail("the file is empty");
  if (file.size() > kMaxSaveBytes) return engine::Fail("the file is too large for a save");
  // Padding adds at least one byte, so even an empty text fills one block; with the vector, 32
  // bytes is the least.
  if (file.size() < 2 * platform::kAesBlockBytes)
    return engine::Fail("the file is too short for a save");
  if ((file.size() - platform::kAesBlockBytes) % platform::kAesBlockBytes != 0)
    return engine::Fail("the file is truncated");
  platform::AesKey aesKey;
  std::copy(keyBytes.value.begin(), keyBytes.value.end(), aesKey.begin());
  platform::AesIv iv;
  std::copy_n(file.begin(), iv.size(), iv.begin());
  auto plain = platform::AesCbcDecrypt(aesKey, iv, file.subspan(platform::kAesBlockBytes));
  // A wrong key usually shows up as bad padding; when it doesn't, the text still has to parse as a
  // record.
  if (!plain) return engine::Fail("the file does not decrypt with the stored key");
  return ParsePersistedData(
      std::string_view(reinterpret_cast<const char*>(plain.value.data()), plain.value.size()));
}

}  // namespace Brakkon
