/*
 * Validates, repairs, decodes and encodes UTF-8 and trims Unicode white space; every reader goes
 * through sequence_at, so all of them accept exactly the same bytes.
 */
#include "util/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrova::util {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the well-formed sequence at `p`, or 0 when it is ill-formed; `bad` is then how
// many bytes the replacement character stands for (the longest prefix that could have started a
// valid sequence, at least one byte).
std::size_t sequence_at(const unsigned char* p, const unsigned char* end, std::size_t& bad) {
  const unsigned char c = *p;
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // After E0 the second byte starts at A0 to refuse overlong forms; after ED it stops at 9F to
    // refuse surrogates.
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    // After F0 the second byte starts at 90 to refuse overlong forms; after F4 it stops at 8F, so
    // nothing exceeds U+10FFFF.
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (p + i >= end) return 0;
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (p[i] < lo || p[i] > hi) return 0;
    // bad counts the bytes accepted so far; e.g. E2 82 41 fails at the third byte with bad 2, so
    // one replacement stands for E2 82 and 41 is read next.
    bad = i + 1;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Decks are mostly ASCII: eight bytes at a time while no high bit is set.
    while (end - p >= 8) {
      std::uint64_t word;
      // memcpy reads the possibly unaligned word; a set high bit hands that word, from its first
      // byte, to the per-sequence check.
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      p += 8;
    }
    if (p == end) break;
    std::size_t bad = 1;
    const std::size_t n = sequence_at(p, end, bad);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Well-formed input fits the reservation exactly; each replacement may be longer than the bytes
  // it stands for.
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    std::size_t bad = 1;
    const std::size_t n = sequence_at(p, end, bad);
    if (n != 0) {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    } else {
      out += kReplacement;
      p += bad;
    }
  }
  return out;
}

std::optional<CodePoint> decode_utf8_at(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t bad = 1;
  const std::size_t length = sequence_at(p, p + bytes.size(), bad);
  if (length == 0) return std::nullopt;
  // The payload bits of the lead byte, by sequence length.
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // E.g. C3 A9: 0x03 from the lead, shifted by 6 and joined with 0x29, gives U+00E9.
  char32_t value = p[0] & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3F);
  return CodePoint{value, length};
}

void append_utf8(std::string& out, char32_t c) {
  // E.g. U+00E9 takes the two-byte branch: 0xC0 | 0x03 and 0x80 | 0x29, giving C3 A9.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_leading_unicode_space(std::string_view text) {
  // An empty or ill-formed start also ends the loop, since decode_utf8_at then answers nothing.
  while (const auto point = decode_utf8_at(text)) {
    if (!is_unicode_space(point->value)) break;
    text.remove_prefix(point->length);
  }
  return text;
}

std::string_view trim_unicode_space(std::string_view text) {
  text = trim_leading_unicode_space(text);
  while (!text.empty()) {
    // Back over the continuation bytes of the last character (at most three) to its lead byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && is_continuation(text[start])) --start;
    const auto point = decode_utf8_at(text.substr(start));
    // The decoded length must reach the end exactly, so the backed-over bytes form one character:
    // a trailing E3 80 80 (U+3000) backs up two bytes and is removed, while stray continuation
    // bytes stop the trimming.
    if (!point || point->length != text.size() - start || !is_unicode_space(point->value)) break;
    text.remove_suffix(point->length);
  }
  return text;
}

}  // namespace kestrova::util
