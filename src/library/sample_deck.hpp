#pragma once
// Finding the sample deck that ships with the application.
#include <filesystem>
#include <span>
#include <string>

#include "util/result.hpp"

namespace kestrova::library {

inline constexpr const char* kPreferredSampleName = "introducing-kestrova.html";

// The canonical path of the sample deck in the first candidate folder that holds one: the
// preferred file when it is there, otherwise the deck file whose name sorts first (byte-wise).
// Candidates that are not folders are passed over.
Result<std::string> find_sample_presentation(std::span<const std::filesystem::path> candidates);

// The same over sample_folder_candidates().
Result<std::string> load_sample_presentation();

}  // namespace kestrova::library
