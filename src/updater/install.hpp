#pragma once
// Putting a verified update in place of the running executable.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::updater {

// The running program's file (through /proc/self/exe), also after it was replaced on disk.
Result<std::filesystem::path> running_executable();

// Fails, with a text that says why, when this user cannot create files in the executable's
// folder (the package manager installed it there).
Result<> check_installable(const std::filesystem::path& executable);

// The content of a gzip file.
Result<std::string> gunzip(std::string_view compressed);

// Writes the new executable beside the old one (mode 0755), flushes it and renames it over the
// old one, which stays whole on any failure.
Result<> replace_executable(const std::filesystem::path& executable, std::string_view content);

}  // namespace kestrova::updater
