#pragma once
// The file work of image slots, all of it blocking: run it on the blocking pool.
//
// Uploads are stored only in a real folder "assets" directly inside the deck's folder. A deck may
// come with "assets" as a symbolic link to any folder, and storing through it would let the deck
// plant and delete image files there. So the folder is opened once, without following a link, and
// every later step works relative to that open folder: swapping the name for a link meanwhile
// redirects nothing.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::server {

// The open "assets" folder of a deck. Move-only; a default-constructed one is closed.
class AssetsFolder {
 public:
  AssetsFolder() = default;
  AssetsFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  AssetsFolder(AssetsFolder&& other) noexcept;
  AssetsFolder& operator=(AssetsFolder&& other) noexcept;
  ~AssetsFolder();

  int fd() const { return fd_; }
  // The path it was opened by, for the system's texts only: never to reach files through.
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Creates the deck folder's "assets" folder (and the deck folder) when missing, and opens it.
// Fails with the text that follows "Failed to create assets dir: ": the system's description, or
// "assets is a symbolic link" when it is one, wherever it points.
Result<AssetsFolder> open_assets_folder(const std::filesystem::path& deck_folder);

// Stems to image paths of the images in the deck folder's "assets" folder: every entry that is a
// regular file (after following a symbolic link) with a UTF-8 stem and one of the six image
// extensions, exactly as written. When two entries share a stem, the one listed later wins. A
// folder that cannot be listed has no images, and neither has one that lies outside the deck
// folder once links are followed: the static route would refuse its files. A listing that breaks
// off keeps what was read.
std::map<std::string, std::string> read_image_manifest(const std::filesystem::path& deck_folder);

// Writes the data to a new temporary file in the assets folder whose name is the image's name,
// a unique part and ".tmp", flushed to disk, and answers that name. Concurrent uploads of one
// slot never share it. On a failure nothing is left behind; the error is the system's description.
Result<std::string> write_temporary_image(const AssetsFolder& assets, std::string_view image_name,
                                          std::string_view data);

// Moves the temporary file to its final name, replacing a file of that name in one step. On a
// failure the temporary file is removed; the error is the system's description.
Result<> finalize_image(const AssetsFolder& assets, const std::string& temporary,
                        const std::string& image_name);

// Removes the slot's other images: the entries that read_image_manifest would list under the
// slot id as stem, except `kept_name`. A symbolic link is removed, never its target. Files with
// other extensions stay, and so does anything that cannot be removed.
void remove_other_slot_images(const AssetsFolder& assets, std::string_view slot,
                              std::string_view kept_name);

}  // namespace kestrova::server
