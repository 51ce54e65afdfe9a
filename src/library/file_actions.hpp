#pragma once
// Deleting a deck file, and the flag that the onboarding guide has been dismissed.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::library {

// True when the final component of the path has the extension "html" or "htm", in lower case
// ("x.HTML" has not; ".html", a name that starts with its only dot, has no extension at all).
bool has_deck_extension(std::string_view path);

// Deletes a deck file (only a path with a deck extension, and only a file: a folder is never
// removed) and drops the path from the recent list. A missing file is no failure.
Result<> delete_file(const std::string& path);

// The flag file in the data folder.
inline constexpr const char* kOnboardingFile = "onboarding.done";

// Whether the flag is set in the data folder; false when the folder could not be determined.
bool onboarding_complete(const Result<std::filesystem::path>& data_dir);
// Sets the flag in the data folder, creating the folder first. The data folder's own error
// ("Could not determine home directory") is answered as it is.
Result<> set_onboarding_complete(const Result<std::filesystem::path>& data_dir);

}  // namespace kestrova::library
