#include "library/sample_folders.hpp"

namespace kestrova::library {

namespace fs = std::filesystem;

// Builds the three candidates. The third comes from the /proc/self/exe link and stays empty when
// that link cannot be read.
std::array<fs::path, 3> sample_folder_candidates() {
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  fs::path installed;
  if (!ec && executable.has_parent_path())
    installed = executable.parent_path() / "../share/kestrova/samples";
  return {fs::path("samples"), fs::path("../samples"), installed};
}

}  // namespace kestrova::library
