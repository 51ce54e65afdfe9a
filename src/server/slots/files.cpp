/*
 * Blocking file work for image slots. open_assets_folder creates and opens the deck's "assets"
 * folder without following a link, and every later write, rename and removal goes through that
 * descriptor with the *at calls, so only names inside the opened folder are touched.
 * read_image_manifest instead resolves the folder by its canonical path, follows links, and lists
 * nothing unless the result lies within the deck. Both the manifest and remove_other_slot_images
 * list through for_each_image, so they agree on which entries count as images.
 * write_temporary_image answers the name that finalize_image then renames into place.
 */
#include "server/slots/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "server/http/static_files.hpp"
#include "server/slots/rules.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace kestrova::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAssets = "assets";

// Calls `visit(name, parts)` for every entry of the open folder that the manifest lists.
template <class Visit>
void for_each_image(int folder, Visit visit) {
  // The listing gets a descriptor of its own: closedir() closes it.
  const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  // When the descriptor cannot be duplicated, or the listing cannot be opened, the visitor is
  // never called and callers see an empty folder.
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  ::rewinddir(dir);  // a duplicate shares its position with the original
  while (const dirent* entry = ::readdir(dir)) {  // ends at the end or at an error alike
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    // fstatat with flags 0 follows a symbolic link, so a link to a regular file is listed while a
    // dangling link or a subfolder is skipped.
    if (::fstatat(folder, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    const FileNameParts parts = split_file_name(name);
    if (!parts.extension || !is_image_extension(*parts.extension)) continue;
    if (!util::is_valid_utf8(parts.stem)) continue;
    visit(name, parts);
  }
  ::closedir(dir);
}

std::string unique_suffix() {
  // Each thread seeds its own generator once from random_device, so the threads of the blocking
  // pool share no generator state.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  char text[17];
  // The format zero-pads all 64 bits to exactly 16 hex digits; a draw of 255 gives
  // "00000000000000ff", and the 17th byte holds the terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(rng()));
  return text;
}

// Takes a saved errno because a close() between the failing call and this one may overwrite errno.
Error errno_error(int saved) {
  return fail(util::os_error_text(saved));
}

}  // namespace

AssetsFolder::AssetsFolder(AssetsFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

AssetsFolder& AssetsFolder::operator=(AssetsFolder&& other) noexcept {
  // A self-move would otherwise close the descriptor and then keep its number as if it were still
  // open.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

AssetsFolder::~AssetsFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<AssetsFolder> open_assets_folder(const fs::path& deck_folder) {
  if (auto made = util::create_dir_all(deck_folder); !made) return made.error();
  const int deck = ::open(deck_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (deck < 0) return errno_error(errno);
  // EEXIST is accepted whatever the existing entry is; the openat below decides whether it is a
  // real folder.
  if (::mkdirat(deck, kAssets, 0777) != 0 && errno != EEXIST) {
    const int saved = errno;
    ::close(deck);
    return errno_error(saved);
  }
  // Whatever was created or found, only a real folder is opened.
  const int fd = ::openat(deck, kAssets, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The entry is examined without following links, so a link gets its own text whatever error
  // openat reported.
  if (fd < 0) {
    const int saved = errno;
    struct stat info;
    const bool link =
        ::fstatat(deck, kAssets, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    ::close(deck);
    if (link) return fail("assets is a symbolic link");
    return errno_error(saved);
  }
  ::close(deck);
  return AssetsFolder(fd, deck_folder / kAssets);
}

std::map<std::string, std::string> read_image_manifest(const fs::path& deck_folder) {
  std::map<std::string, std::string> images;
  std::error_code ec;
  // canonical fails on a missing deck folder, which yields an empty manifest rather than an error.
  const fs::path base = fs::canonical(deck_folder, ec);
  if (ec) return images;
  const fs::path assets = fs::canonical(deck_folder / kAssets, ec);
  if (ec || !is_within(assets, base)) return images;
  const int folder = ::open(assets.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return images;
  for_each_image(folder, [&](const std::string&, const FileNameParts& parts) {
    images.insert_or_assign(std::string(parts.stem), image_path(parts.stem, *parts.extension));
  });
  ::close(folder);
  return images;
}

Result<std::string> write_temporary_image(const AssetsFolder& assets, std::string_view image_name,
                                          std::string_view data) {
  std::string temporary;
  int fd = -1;
  // EEXIST retries with a fresh suffix up to attempt 8, so at most nine names are tried; any other
  // error ends the loop at once.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = std::string(image_name) + "." + unique_suffix() + ".tmp";
    // O_EXCL makes the call fail on any existing entry of that name, a symbolic link included,
    // instead of opening it.
    fd = ::openat(assets.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 8)) return errno_error(errno);
  }
  if (auto written = util::finish_new_file(fd, assets.path() / temporary, data); !written) {
    // It was removed by its path; should that path lead elsewhere by now (the unique name spares
    // anything there), it is removed through the folder too.
    ::unlinkat(assets.fd(), temporary.c_str(), 0);
    return written.error();
  }
  return temporary;
}

Result<> finalize_image(const AssetsFolder& assets, const std::string& temporary,
                        const std::string& image_name) {
  // Both names resolve against the same open folder, so the replacement happens inside it even if
  // its path changed meanwhile.
  if (::renameat(assets.fd(), temporary.c_str(), assets.fd(), image_name.c_str()) != 0) {
    const int saved = errno;
    ::unlinkat(assets.fd(), temporary.c_str(), 0);
    return errno_error(saved);
  }
  ::fsync(assets.fd());
  return {};
}

void remove_other_slot_images(const AssetsFolder& assets, std::string_view slot,
                              std::string_view kept_name) {
  // Names are collected first and unlinked after the listing is closed, so the removals never run
  // during readdir.
  std::vector<std::string> doomed;
  for_each_image(assets.fd(), [&](const std::string& name, const FileNameParts& parts) {
    // The stem must equal the slot byte for byte: for slot "logo", "logo.png" and "logo.gif"
    // match, "logo2.png" does not.
    if (parts.stem == slot && name != kept_name) doomed.push_back(name);
  });
  for (const std::string& name : doomed) ::unlinkat(assets.fd(), name.c_str(), 0);
}

}  // namespace kestrova::server
