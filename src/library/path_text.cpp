/*
 * Turns a path's raw bytes into UTF-8 text for the lists.
 */
#include "library/path_text.hpp"

#include "util/utf8.hpp"

namespace kestrova::library {

std::string path_text(const std::filesystem::path& path) {
  return util::utf8_lossy(path.native());
}

}  // namespace kestrova::library
