/*
 * Checks AES-CBC with PKCS#7 padding, Base64 and the random byte source. Encryption is compared
 * with a published vector and then reversed, so that an error shared by both directions cannot
 * hide. The refusal tests expect a false result for malformed input. Results convert to bool, and
 * their value is read only after that check.
 */
#include "platform/crypto/aes_cbc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the characters alone, with no terminating zero.
std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(AesCbcTest, MatchesTheStandardTestVector) {
  // NIST SP 800-38A F.2.5, first block, followed by the padding block PKCS#7 adds.
  platform::AesKey key;
  const uint8_t k[] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                       0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                       0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
  std::copy(std::begin(k), std::end(k), key.begin());
  platform::AesIv iv;
  for (size_t i = 0; i < iv.size(); ++i)
    iv[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> plain = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                      0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
  const std::vector<uint8_t> firstBlock = {0xf5, 0x8c, 0x4c, 0x04, 0xd6, 0xe5, 0xf1, 0xba,
                                           0x77, 0x9e, 0xab, 0xfb, 0x5f, 0x7b, 0xfb, 0xd6};
  auto cipher = platform::AesCbcEncrypt(key, iv, plain);
  ASSERT_TRUE(cipher) << cipher.error;
  // The 16 bytes of plain text fill a block exactly, and PKCS#7 then adds a whole block of
  // padding: 32 bytes.
  ASSERT_EQ(cipher.value.size(), 32u);
  EXPECT_EQ(std::vector<uint8_t>(cipher.value.begin(), cipher.value.begin() + 16), firstBlock);
  auto back = platform::AesCbcDecrypt(key, iv, cipher.value);
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.value, plain);
}

TEST(AesCbcTest, RefusesCiphertextThatIsNotWholeBlocks) {
  platform::AesKey key{};
  platform::AesIv iv{};
  auto cipher = platform::AesCbcEncrypt(key, iv, Bytes("hello"));
  ASSERT_TRUE(cipher);
  // Five bytes of text encrypt to one block of 16; 15 bytes are no longer a whole block.
  cipher.value.pop_back();
  EXPECT_FALSE(platform::AesCbcDecrypt(key, iv, cipher.value));
  // Empty input is refused too: the padding makes even an empty text one block long, so no valid
  // ciphertext is empty.
  EXPECT_FALSE(platform::AesCbcDecrypt(key, iv, {}));
}

// A length of 1, 2 or 0 modulo 3 gives two, one or no padding signs; the empty text encodes to an
// empty string.
TEST(Base64Test, EncodesAndDecodesEveryPaddingLength) {
  struct Case {
    std::string plain, encoded;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Base64Encode(Bytes(c.plain)), c.encoded);
    auto decoded = platform::Base64Decode(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(decoded.value, Bytes(c.plain)) << c.encoded;
  }
}

TEST(Base64Test, RefusesTextThatIsNotBase64) {
  // In turn: a group cut short, a single character that holds only 6 bits, data after padding, a
  // foreign character, padding in front, padding in mid-text, and a space.
  for (const char* text : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Zm 9"})
    EXPECT_FALSE(platform::Base64Decode(text)) << text;
}

TEST(RandomBytesTest, TwoDrawsDiffer) {
  // Both start out equal, so a draw that reported success without writing anything would fail the
  // last check. Two real draws of 32 bytes practically never match.
  platform::AesKey a{}, b{};
  ASSERT_TRUE(platform::RandomBytes(a));
  ASSERT_TRUE(platform::RandomBytes(b));
  EXPECT_NE(a, b);
}

}  // namespace
