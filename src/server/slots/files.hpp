#pragma once
// The file work of image slots, all of it blocking: run it on the blocking pool.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::server {

// Stems to image paths of the images in an assets folder: every entry that is a regular file
// (after following a symbolic link) with a UTF-8 stem and one of the six image extensions, exactly
// as written. When two entries share a stem, the one listed later wins. A folder that cannot be
// listed has no images; a listing that breaks off keeps what was read.
std::map<std::string, std::string> read_image_manifest(const std::filesystem::path& assets);

// Writes the data to a new temporary file in the assets folder whose name is the image's name,
// a unique part and ".tmp", flushed to disk. Concurrent uploads of one slot never share it. On a
// failure nothing is left behind; the error is the system's description.
Result<std::filesystem::path> write_temporary_image(const std::filesystem::path& assets,
                                                    std::string_view image_name,
                                                    std::string_view data);

// Moves the temporary file to its final name, replacing a file of that name in one step. On a
// failure the temporary file is removed; the error is the system's description.
Result<> finalize_image(const std::filesystem::path& temporary, const std::filesystem::path& image);

// Removes the slot's other images: the entries that read_image_manifest would list under the
// slot id as stem, except `kept_name`. A symbolic link is removed, never its target. Files with
// other extensions stay, and so does anything that cannot be removed.
void remove_other_slot_images(const std::filesystem::path& assets, std::string_view slot,
                              std::string_view kept_name);

}  // namespace kestrova::server
