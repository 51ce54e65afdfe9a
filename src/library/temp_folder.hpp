#pragma once
// The private folder for downloaded decks: "kestrova-<uid>" in the system's temporary folder,
// which every user can write to. The folder is used only when it is a real folder (not a symbolic
// link) owned by this user and closed to everyone else (mode 0700), so no other user can plant or
// swap a file there.
#include <filesystem>

#include "util/result.hpp"

namespace kestrova::library {

// Creates the folder with mode 0700 when it is missing, then checks it as described above. The
// error text says what is wrong with it.
Result<> ensure_private_folder(const std::filesystem::path& folder);

// The download folder of this user, created and checked; the error text as above.
Result<std::filesystem::path> download_folder();

}  // namespace kestrova::library
