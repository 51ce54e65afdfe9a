#include "support/descriptors.hpp"

#include <regex>
#include <sstream>

namespace kestrova::test {

std::string list_descriptors_into(const std::filesystem::path& listing) {
  const std::string path = listing.string();
  return "/bin/ls -l /proc/self/fd > '" + path + ".tmp'\n/bin/mv '" + path + ".tmp' '" + path +
         "'\n";
}

std::string listed_descriptors(const std::string& listing) {
  static const std::regex entry(R"(\s(\d+) -> (.*))");
  static const std::regex own_folder(R"(/proc/\d+/fd)");
  std::string numbers;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Lines without a number and an arrow, such as the total line of ls, are skipped, as is the
    // descriptor whose target is a /proc/<pid>/fd folder, which is the one ls opened itself.
    if (!std::regex_search(line, m, entry) || std::regex_match(m[2].str(), own_folder)) continue;
    numbers += (numbers.empty() ? "" : " ") + m[1].str();
  }
  return numbers;
}

}  // namespace kestrova::test
