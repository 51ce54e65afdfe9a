/*
 * Creates and vets the per-user download folder. ensure_private_folder makes the folder when it is
 * missing. It then checks it with lstat, so a symbolic link is reported rather than followed. The
 * folder is accepted only as a directory owned by this user with mode exactly 0700.
 */
#include "library/temp_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/files.hpp"

namespace kestrova::library {

namespace fs = std::filesystem;

namespace {

std::string octal_mode(mode_t mode) {
  char text[8];
  // Only the permission bits are shown, as four octal digits; for example, mode 0755 gives "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

Result<> ensure_private_folder(const fs::path& folder) {
  const std::string where = folder.string();
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The process's umask may have taken bits away.
    if (::chmod(folder.c_str(), 0700) != 0) return fail(util::os_error_text(errno));
  } else if (errno != EEXIST) {
    // EEXIST means something already has that name, and the checks below judge it; any other mkdir
    // failure is returned.
    return fail(util::os_error_text(errno));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fail(util::os_error_text(errno));
  if (S_ISLNK(info.st_mode)) return fail(where + " is a symbolic link, not a folder");
  if (!S_ISDIR(info.st_mode)) return fail(where + " is not a folder");
  if (info.st_uid != ::getuid()) return fail(where + " belongs to another user");
  // Any mode other than exactly 0700 fails, including stricter ones such as 0500.
  if ((info.st_mode & 07777) != 0700)
    return fail(where + " is not private to its owner (mode " + octal_mode(info.st_mode) +
                ", expected 0700)");
  return {};
}

Result<fs::path> download_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return fail(util::os_error_text(ec.value()));
  const fs::path folder = temp / ("kestrova-" + std::to_string(::getuid()));
  if (auto checked = ensure_private_folder(folder); !checked) return checked.error();
  return folder;
}

}  // namespace kestrova::library
