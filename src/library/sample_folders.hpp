#pragma once
// Where the sample decks that ship with the application are looked for, in this order: "samples"
// and "../samples" relative to the working directory, then the installed layout beside the
// executable ("../share/kestrova/samples"). Used by the first-run seeding of the watched folders
// and by the sample deck command.
#include <array>
#include <filesystem>

namespace kestrova::library {

// The third entry is the empty path (never a directory) when the executable's location cannot be
// determined.
std::array<std::filesystem::path, 3> sample_folder_candidates();

}  // namespace kestrova::library
