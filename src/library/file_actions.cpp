#include "library/file_actions.hpp"

#include <unistd.h>

#include <cerrno>

#include "library/recent.hpp"
#include "util/files.hpp"

namespace kestrova::library {

namespace fs = std::filesystem;

bool has_deck_extension(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::string_view name = path;
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
    name = name.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return extension == "html" || extension == "htm";
}

Result<> delete_file(const std::string& path) {
  if (!has_deck_extension(path)) return fail("Can only delete HTML presentation files");
  // A path with a NUL byte names no file (the system would see only the text before it).
  if (path.find('\0') == std::string::npos && util::path_exists(path)) {
    // unlink, not remove: remove would also delete an empty folder that has a deck's name.
    if (::unlink(path.c_str()) != 0)
      return fail("Failed to delete file: " + util::os_error_text(errno));
  }
  return remove_recent_file(path);
}

bool onboarding_complete(const Result<fs::path>& data_dir) {
  return data_dir && util::path_exists(*data_dir / kOnboardingFile);
}

Result<> set_onboarding_complete(const Result<fs::path>& data_dir) {
  if (!data_dir) return data_dir.error();
  if (auto created = util::create_dir_all(*data_dir); !created)
    return fail("Failed to create directory: " + created.error().text);
  if (auto written = util::write_file_atomic(*data_dir / kOnboardingFile, ""); !written)
    return fail("Failed to write: " + written.error().text);
  return {};
}

}  // namespace kestrova::library
