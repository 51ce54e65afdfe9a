#pragma once
// File names come from the file system as raw bytes; the library's lists and answers are UTF-8.
#include <filesystem>
#include <string>

namespace kestrova::library {

// A path's text for the lists, each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace kestrova::library
