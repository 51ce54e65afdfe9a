#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::util {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal ill-formed sequence replaced by U+FFFD (file names come from the
// file system as raw bytes).
std::string utf8_lossy(std::string_view bytes);

// One character read from UTF-8 bytes: its code point and the length of its sequence.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};

// The character whose sequence begins the bytes, or nothing when they are empty or begin with an
// ill-formed sequence (held to the rules of is_valid_utf8; a sequence cut short is ill-formed).
std::optional<CodePoint> decode_utf8_at(std::string_view bytes);

// Appends the UTF-8 form of a code point (a Unicode scalar value).
void append_utf8(std::string& out, char32_t c);

// The characters with the Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. ZERO WIDTH SPACE (U+200B)
// is none of them.
bool is_unicode_space(char32_t c);

// The text without Unicode white space at its start, or at either end. Each end stops at the first
// character that is no white space or whose sequence is ill-formed, so bytes that are not UTF-8
// are never taken for white space.
std::string_view trim_leading_unicode_space(std::string_view text);
std::string_view trim_unicode_space(std::string_view text);

}  // namespace kestrova::util
