#pragma once
#include <filesystem>

#include "util/result.hpp"

namespace kestrova::util {

// The user's home directory ("Could not determine home directory" when there is none).
Result<std::filesystem::path> home_dir();

// The application's data folder: ".kestrova" in the home directory. Not created here.
Result<std::filesystem::path> data_dir();

}  // namespace kestrova::util
