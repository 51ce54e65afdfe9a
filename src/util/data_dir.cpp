/*
 * Finds the home directory from HOME when it is set and non-empty, otherwise from the
 * password-database entry of the real user ID, and places the data folder below it.
 */
#include "util/data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kestrova::util {

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  // Fall back to the password database, as a login shell would.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system sets no fixed size, and 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return fail("Could not determine home directory");
}

Result<std::filesystem::path> data_dir() {
  auto home = home_dir();
  if (!home) return home.error();
  // Only joins the path; nothing is checked on disk.
  return *home / ".kestrova";
}

}  // namespace kestrova::util
