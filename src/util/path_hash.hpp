#pragma once
#include <string>
#include <string_view>

namespace kestrova::util {

// The key of a deck in per-deck storage: SHA-256 of the path's bytes exactly as given, written as
// 64 lower-case hexadecimal digits. No normalisation of any kind.
std::string file_path_hash(std::string_view path);

}  // namespace kestrova::util
