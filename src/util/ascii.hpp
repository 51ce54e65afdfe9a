#pragma once
// Case folding of ASCII letters only, for the names of protocols and formats (schemes, header
// names, charset labels, tags). Every other byte, UTF-8 included, stays as it is, whatever the
// process's locale says.
#include <string>
#include <string_view>

namespace kestrova::util {

constexpr bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with its ASCII letters in lower case.
std::string ascii_lower(std::string_view text);

// The same length and the same bytes once ASCII letters are lower-cased.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

// Whether the text begins with the prefix, compared as equals_ascii_nocase does.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix);

}  // namespace kestrova::util
