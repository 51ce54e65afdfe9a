// The shared Base64 codec: the standard test vectors both ways, and the texts a strict decoder
// must refuse.
#include <gtest/gtest.h>

#include <string>

#include "util/base64.hpp"

namespace kestrova::util {
namespace {

// Each case is checked three ways: encoding, decoding, and the size base64_decoded_size predicts
// from the text; for "Zm9vYg==" that is 8 / 4 × 3 = 6 bytes less 2 for the padding symbols, 4
// bytes.
TEST(Base64Test, StandardVectorsBothWays) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // The two symbols past the letters and digits, and bytes above 0x7F.
      {"\xfb\xff", "+/8="},
      {"\xff\xff\xff", "////"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xfb\xef\xbe", "++++"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_base64(c.bytes), c.text);
    auto decoded = decode_base64(c.text);
    // ASSERT stops the loop on a refusal, so the dereference below never touches a failed result.
    ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().text;
    EXPECT_EQ(*decoded, c.bytes) << c.text;
    EXPECT_EQ(base64_decoded_size(c.text), c.bytes.size()) << c.text;
  }
}

// 771 bytes: three runs of all 256 values, each followed by its round number, so the runs start at
// offsets 0, 257 and 514, which leave 0, 2 and 1 mod 3.
TEST(Base64Test, EveryByteValueAtEveryPositionRoundTrips) {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += static_cast<char>(round);  // shifts the next round's bytes to another position
  }
  // Lengths 0, 37, …, 740: since 37 leaves 1 mod 3, the lengths cycle through the remainders 0, 1
  // and 2, so texts with no, two and one padding symbols are all decoded.
  for (std::size_t length = 0; length <= bytes.size(); length += 37) {
    const std::string part = bytes.substr(0, length);
    const std::string text = encode_base64(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(decode_base64(text).value(), part) << length;
  }
}

// Errors are compared as whole texts. A length that is not a multiple of 4 is reported before any
// symbol is looked at, as "Zm9v\n" shows; otherwise the first bad symbol is named by its offset,
// quoted only for visible ASCII symbols other than the blank.
TEST(Base64Test, RefusesAnythingButTheCanonicalText) {
  // Spare bits: 'h' is 33, 100001 in six bits; before "==" only its top two bits belong to a byte,
  // so the low four must be zero, as they are in 'g' (32, 100000). Before one "=", '9' (61,
  // 111101) and '5' (57, 111001) leave low bits 01, where 0 and 0 are needed.
  const struct {
    const char* why;
    std::string text;
    std::string error;
  } cases[] = {
      {"padding missing", "Zg", "invalid length 2, not a multiple of 4"},
      {"padding short", "Zg=", "invalid length 3, not a multiple of 4"},
      {"padding missing after a whole group", "Zm9vYg", "invalid length 6, not a multiple of 4"},
      {"one symbol too many", "Zm9vY", "invalid length 5, not a multiple of 4"},
      {"padding where none is due", "Zm9v====", "invalid symbol '=' (byte 61) at offset 4"},
      {"padding inside", "Zg==Zm9v", "invalid symbol '=' (byte 61) at offset 2"},
      {"three padding symbols", "Z===", "invalid symbol '=' (byte 61) at offset 1"},
      {"padding only", "====", "invalid symbol '=' (byte 61) at offset 0"},
      {"line break at the end", "Zm9v\n", "invalid length 5, not a multiple of 4"},
      {"line break inside", "Zm9v\nZm9v", "invalid length 9, not a multiple of 4"},
      {"blank inside a group", "Zm 9", "invalid symbol (byte 32) at offset 2"},
      {"blanks that keep the length", "Zm9v    ", "invalid symbol (byte 32) at offset 4"},
      {"carriage return and line feed", "Zg\r\n", "invalid symbol (byte 13) at offset 2"},
      {"tab", "\tZm9", "invalid symbol (byte 9) at offset 0"},
      {"URL-safe alphabet", "-_8=", "invalid symbol '-' (byte 45) at offset 0"},
      {"URL-safe alphabet, second symbol", "+_8=", "invalid symbol '_' (byte 95) at offset 1"},
      {"byte above 0x7F", "Zm9\xc3", "invalid symbol (byte 195) at offset 3"},
      {"NUL", std::string("Zm\0v", 4), "invalid symbol (byte 0) at offset 2"},
      {"bad symbol in the padded group", "Zm9vZ.==", "invalid symbol '.' (byte 46) at offset 5"},
      {"spare bits before ==", "Zh==",
       "invalid last symbol 'h' (byte 104) at offset 1: its spare bits are not zero"},
      {"spare bits before =", "Zm9=",
       "invalid last symbol '9' (byte 57) at offset 2: its spare bits are not zero"},
      {"lowest spare bit before =", "Zm9vZm5=",
       "invalid last symbol '5' (byte 53) at offset 6: its spare bits are not zero"},
  };
  // ASSERT ends the loop at the first accepted text, before error() would be read from a success.
  for (const auto& c : cases) {
    auto decoded = decode_base64(c.text);
    ASSERT_FALSE(decoded) << c.why;
    EXPECT_EQ(decoded.error().text, c.error) << c.why;
  }
}

// A text of `length` symbols whose last `padding` are "=".
std::string padded(std::size_t length, std::size_t padding) {
  // padded(8, 2) is "AAAAAA=="; padding must not exceed length.
  std::string text(length, 'A');
  text.replace(length - padding, padding, padding, '=');
  return text;
}

TEST(Base64Test, DecodedSizeFromTheTextAlone) {
  // 139,810,136 symbols are 34,952,534 groups, 104,857,602 bytes; each "=" takes one away, down to
  // 104,857,600, which is 100 × 1,048,576. Each call builds a text of about 140 MB.
  EXPECT_EQ(base64_decoded_size(padded(139'810'136, 0)), 104'857'602u);
  EXPECT_EQ(base64_decoded_size(padded(139'810'136, 1)), 104'857'601u);
  EXPECT_EQ(base64_decoded_size(padded(139'810'136, 2)), 104'857'600u);
  // A text of no valid length still gets a size: its whole groups.
  EXPECT_EQ(base64_decoded_size("Zm9vZ"), 3u);
}

}  // namespace
}  // namespace kestrova::util
