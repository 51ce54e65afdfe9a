/*
 * Matches the GL environment setting and renderer name against fixed lists. Letter case is ignored
 * by comparing std::tolower of each byte pair.
 */
#include "shell/render_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrova::shell {

namespace {

bool same_letters(char a, char b) {
  // Each byte is cast to unsigned char first, since std::tolower of a negative char other than EOF
  // is undefined.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), same_letters) !=
         text.end();
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also compares lengths, so "yess" does not match "yes".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_letters);
}

}  // namespace

bool gl_forced_to_software(const char* always_software) {
  // An unset variable forces nothing, and so does any value off the list, such as "0", "on" or an
  // empty string.
  if (always_software == nullptr) return false;
  constexpr std::array<std::string_view, 4> kYes{"1", "y", "yes", "true"};
  return std::ranges::any_of(
      kYes, [&](std::string_view yes) { return equal_ignoring_case(always_software, yes); });
}

bool is_software_renderer(std::string_view renderer) {
  constexpr std::array<std::string_view, 5> kSoftware{"llvmpipe", "softpipe", "swrast",
                                                      "software rasterizer", "swiftshader"};
  // Any renderer string that contains a name counts, so "Gallium on llvmpipe" is software.
  return std::ranges::any_of(
      kSoftware, [&](std::string_view name) { return contains_ignoring_case(renderer, name); });
}

}  // namespace kestrova::shell
