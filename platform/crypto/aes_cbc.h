#pragma once
// AES-256 in CBC mode with PKCS#7 padding, random bytes for keys and initialisation
// vectors, and standard Base64. The cryptographic library stays behind this header.
//
// Decryption fails (never throws) on a wrong key, damaged ciphertext or bad padding; a
// wrong key usually shows as bad padding, but can by chance decrypt to noise, so callers
// must still check what they decrypted.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace platform {

constexpr size_t kAesKeyBytes = 32;
constexpr size_t kAesBlockBytes = 16;

using AesKey = std::array<uint8_t, kAesKeyBytes>;
using AesIv = std::array<uint8_t, kAesBlockBytes>;

/// Fills `out` from the system's cryptographic random source; false when it failed.
[[nodiscard]] bool RandomBytes(std::span<uint8_t> out);

/// `plain` encrypted: a whole number of blocks, at least one more than `plain` fills.
engine::Result<std::vector<uint8_t>> AesCbcEncrypt(const AesKey& key, const AesIv& iv,
                                                   std::span<const uint8_t> plain);
/// The plain text of `cipher`; fails on a length that is not whole blocks or bad padding.
engine::Result<std::vector<uint8_t>> AesCbcDecrypt(const AesKey& key, const AesIv& iv,
                                                   std::span<const uint8_t> cipher);

/// Standard Base64 (with '=' padding) of `bytes`.
std::string Base64Encode(std::span<const uint8_t> bytes);
/// The bytes of standard Base64 text; fails on any other character or a bad length.
engine::Result<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace platform
