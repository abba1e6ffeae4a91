/*
 * Wraps OpenSSL's EVP interface for AES-256-CBC and its random generator, and converts bytes to
 * and from Base64 by hand. Encryption and decryption share RunCipher, which takes a fresh context
 * through init, update and final, so no cipher state is kept between calls. Failures come back as
 * failed results or false.
 */
#include "platform/crypto/aes_cbc.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace platform {
namespace {

// Frees the context on each return path of RunCipher, the early failures included.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// One pass of EVP encryption or decryption over `in`; PKCS#7 padding is EVP's default.
engine::Result<std::vector<uint8_t>> RunCipher(bool encrypt, const AesKey& key, const AesIv& iv,
                                               std::span<const uint8_t> in) {
  // EVP counts lengths in int, and the output can be one block longer than the input, so both must
  // fit.
  if (in.size() > static_cast<size_t>(INT_MAX) - kAesBlockBytes)
    return engine::Fail("input too large for one cipher pass");
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return engine::Fail("cannot create a cipher context");
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1)
    return engine::Fail("cannot start the cipher");
  // Padding adds 1 to 16 bytes: 20 bytes encrypt to 32, and so do 16, so one spare block is
  // enough.
  std::vector<uint8_t> out(in.size() + kAesBlockBytes);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) !=
      1)
    return engine::Fail("cipher update failed");
  int last = 0;
  // Encryption writes the padded last block here; decryption checks and strips the padding, so the
  // output is complete only after this step.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    return engine::Fail(encrypt ? "cipher final block failed" : "bad padding or wrong key");
  out.resize(static_cast<size_t>(written + last));
  return out;
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool RandomBytes(std::span<uint8_t> out) {
  if (out.empty()) return true;
  if (out.size() > static_cast<size_t>(INT_MAX)) return false;
  return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

engine::Result<std::vector<uint8_t>> AesCbcEncrypt(const AesKey& key, const AesIv& iv,
                                                   std::span<const uint8_t> plain) {
  return RunCipher(true, key, iv, plain);
}

engine::Result<std::vector<uint8_t>> AesCbcDecrypt(const AesKey& key, const AesIv& iv,
                                                   std::span<const uint8_t> cipher) {
  // Padding makes even an empty plain text encrypt to 16 bytes, so an empty input cannot be valid.
  if (cipher.empty() || cipher.size() % kAesBlockBytes != 0)
    return engine::Fail("ciphertext is not a whole number of blocks");
  return RunCipher(false, key, iv, cipher);
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    // Three bytes fill 24 bits, read as four 6-bit indexes. The single byte 0x4D gives 19, 16 and
    // two pads: "TQ==".
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    text += n > 2 ? kAlphabet[v & 63] : '=';
  }
  return text;
}

engine::Result<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return engine::Fail("Base64 text length is not a multiple of 4");
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool lastGroup = i + 4 == text.size();
    int pad = 0;
    uint32_t v = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // An '=' in any other place goes on to Base64Value, which returns -1 for it, and decoding
      // fails.
      if (c == '=' && lastGroup && j >= 2) {
        // Padding only at the very end: "xx==" or "xxx=".
        if (j == 2 && text[i + 3] != '=') return engine::Fail("misplaced Base64 padding");
        ++pad;
        v <<= 6;
        continue;
      }
      const int d = pad ? -1 : Base64Value(c);
      if (d < 0) return engine::Fail("not a Base64 character");
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    // Pads shifted in zeros, so the real bits sit at the top: "TQ==" gives 0x4D0000, and only 0x4D
    // is output.
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

}  // namespace platform
