#pragma once
#include <string>
#include <string_view>

namespace kestrova::util {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal ill-formed sequence replaced by U+FFFD (file names come from the
// file system as raw bytes).
std::string utf8_lossy(std::string_view bytes);

}  // namespace kestrova::util
