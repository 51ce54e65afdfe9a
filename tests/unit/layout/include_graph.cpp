/*
 * Builds a graph of a source tree's includes and answers questions about folders from its paths.
 * read_includes walks the .cpp, .hpp and .in files below the root and resolves each quoted include
 * first beside the including file and then from the root. It keeps only includes that name an
 * existing file and stores both ends relative to the root. folder_of and is_under compare those
 * path strings. top_level_cycles reduces each file to its first path segment and finds the folders
 * that reach themselves.
 */
#include "include_graph.hpp"

#include <fstream>
#include <functional>
#include <regex>

namespace kestrova::layout {

namespace fs = std::filesystem;

std::vector<Include> read_includes(const fs::path& root) {
  // Matches only lines that begin, after optional spaces, with # include and a quoted name.
  // Angle-bracket includes and commented-out ones never match.
  static const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".in")) continue;
    const std::string from = entry.path().lexically_relative(root).string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, quoted)) continue;
      const fs::path beside = entry.path().parent_path() / match[1].str();
      const fs::path from_root = root / match[1].str();
      // A file beside the includer wins over one with the same name at the root. An include that
      // names neither is dropped.
      if (fs::is_regular_file(beside)) {
        out.push_back({from, beside.lexically_normal().lexically_relative(root).string()});
      } else if (fs::is_regular_file(from_root)) {
        out.push_back({from, fs::path(match[1].str()).lexically_normal().string()});
      }
    }
  }
  return out;
}

std::string folder_of(const std::string& file) {
  return fs::path(file).parent_path().string();
}

bool is_under(const std::string& file, const std::string& folder) {
  // Checking for '/' right after the prefix keeps "server/httpx/a" out of "server/http". A path
  // equal to the folder itself is not under it.
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
         file[folder.size()] == '/';
}

std::set<std::string> top_level_cycles(const std::vector<Include>& includes) {
  const auto top = [](const std::string& file) {
    const auto slash = file.find('/');
    // A file at the root maps to "", so all root files share one folder named "".
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
  };
  std::map<std::string, std::set<std::string>> arrows;
  for (const Include& include : includes) {
    const std::string a = top(include.from), b = top(include.to);
    if (a != b) arrows[a].insert(b);
  }
  // A folder is on a cycle when it reaches itself.
  std::set<std::string> on_cycle;
  for (const auto& [start, _] : arrows) {
    std::set<std::string> seen;
    std::function<bool(const std::string&)> reaches = [&](const std::string& at) {
      for (const std::string& next : arrows[at]) {
        if (next == start) return true;
        // seen stops any folder from being expanded twice, so the search ends even on circles that
        // do not pass through start.
        if (seen.insert(next).second && reaches(next)) return true;
      }
      return false;
    };
    if (reaches(start)) on_cycle.insert(start);
  }
  return on_cycle;
}

}  // namespace kestrova::layout
