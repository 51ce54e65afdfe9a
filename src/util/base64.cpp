/*
 * Encodes bytes to standard padded Base64 and decodes it strictly. Encoding packs every three
 * input bytes into a 24-bit group and writes four 6-bit symbols, with a final one or two bytes
 * producing a padded group. Decoding looks each byte up in a 256-entry table built at compile
 * time, reports the first invalid symbol with its offset, and requires the bits that a padded
 * group leaves unused to be zero.
 */
#include "util/base64.hpp"

#include <array>
#include <cstdint>

namespace kestrova::util {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kNotSymbol = -1;

// Every byte outside the alphabet maps to -1, and each alphabet character maps to its index, 0 to
// 63.
constexpr std::array<std::int8_t, 256> symbol_values() {
  std::array<std::int8_t, 256> values{};
  for (auto& v : values) v = kNotSymbol;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return values;
}

constexpr std::array<std::int8_t, 256> kValues = symbol_values();

// Printable non-space ASCII is quoted before its number, as in "'*' (byte 42)"; any other byte
// shows only its number.
std::string describe_byte(unsigned char c) {
  std::string out;
  if (c >= 0x21 && c <= 0x7E) {
    out = "'";
    out += static_cast<char>(c);
    out += "' ";
  }
  return out + "(byte " + std::to_string(c) + ")";
}

Error invalid_symbol(std::string_view text, std::size_t offset) {
  return fail("invalid symbol " + describe_byte(static_cast<unsigned char>(text[offset])) +
              " at offset " + std::to_string(offset));
}

}  // namespace

// Rounds up to whole groups: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
std::size_t base64_encoded_size(std::size_t byte_count) {
  return (byte_count + 2) / 3 * 4;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.resize(base64_encoded_size(bytes.size()));
  encode_base64_to(bytes, out.data());
  return out;
}

void encode_base64_to(std::string_view bytes, char* o) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | std::uint32_t{in[i + 2]};
    *o++ = kAlphabet[(group >> 18) & 0x3F];
    *o++ = kAlphabet[(group >> 12) & 0x3F];
    *o++ = kAlphabet[(group >> 6) & 0x3F];
    *o++ = kAlphabet[group & 0x3F];
  }
  // Worked case: "Ma" leaves two bytes, group 0x4D6100, whose symbols 19, 22 and 4 give "TWE"
  // followed by one "=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{in[i]} << 16;
    if (rest == 2) group |= std::uint32_t{in[i + 1]} << 8;
    *o++ = kAlphabet[(group >> 18) & 0x3F];
    *o++ = kAlphabet[(group >> 12) & 0x3F];
    *o++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *o++ = '=';
  }
}

// Counts from the length and the trailing "=" alone, without checking any symbol: "TWE=" gives 3,
// then 2.
std::size_t base64_decoded_size(std::string_view text) {
  std::size_t size = text.size() / 4 * 3;
  if (size > 0 && text.back() == '=') {
    --size;
    if (text[text.size() - 2] == '=') --size;
  }
  return size;
}

Result<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) {
    return fail("invalid length " + std::to_string(text.size()) + ", not a multiple of 4");
  }
  // The final group may end in one or two "=", nothing else may.
  std::size_t padding = 0;
  // Only the last two characters are looked at here; an "=" anywhere else maps to -1 and fails as
  // an invalid symbol below.
  if (!text.empty() && text.back() == '=') {
    padding = text[text.size() - 2] == '=' ? 2 : 1;
  }
  const std::size_t symbols = text.size() - padding;

  std::string out;
  out.resize(base64_decoded_size(text));
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 4 <= symbols; i += 4) {
    const int a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]],
              d = kValues[in[i + 3]];
    // A -1 in any of the four sets the sign bit of the OR; the inner loop then rescans from the
    // group's start to report the first bad offset, which is sure to lie within the group.
    if ((a | b | c | d) < 0) {
      for (std::size_t k = i;; ++k) {
        if (kValues[in[k]] < 0) return invalid_symbol(text, k);
      }
    }
    const auto group = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
    *o++ = static_cast<char>(group >> 16);
    *o++ = static_cast<char>(group >> 8);
    *o++ = static_cast<char>(group);
  }
  if (padding == 0) return out;

  // The last group: two symbols and "==" (one byte), or three and "=" (two bytes).
  const std::size_t kept = 4 - padding;
  std::uint32_t group = 0;
  for (std::size_t k = 0; k < kept; ++k) {
    const int v = kValues[in[i + k]];
    if (v < 0) return invalid_symbol(text, i + k);
    group |= static_cast<std::uint32_t>(v) << (18 - 6 * k);
  }
  // With "==" the two symbols carry 12 bits, of which the byte uses 8, so the low 4 must be zero;
  // with "=" three symbols carry 18 bits for 16. So "TWE=" decodes to "Ma", but "TWF=" is refused,
  // since 'F' leaves 01 in the spare bits.
  const std::uint32_t spare = padding == 2 ? (group & 0xFFFF) : (group & 0xFF);
  if (spare != 0) {
    return fail("invalid last symbol " + describe_byte(in[i + kept - 1]) + " at offset " +
                std::to_string(i + kept - 1) + ": its spare bits are not zero");
  }
  *o++ = static_cast<char>(group >> 16);
  if (padding == 1) *o++ = static_cast<char>(group >> 8);
  return out;
}

}  // namespace kestrova::util
