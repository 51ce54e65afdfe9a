/*
 * Walks /proc to find the web processes that descend from this test process, then reads a
 * process's CPU time and thread names from the same tree. It also builds page script that records
 * the frame counts an embedded deck posts to its parent page. A process that exits while being
 * read gives empty text, which each reader treats as nothing found.
 */
#include "web_processes.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

namespace kestrova::shell::testing {

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::set<std::string> web_processes() {
  // Parent pid -> pid and command name, from /proc/<pid>/stat (the name is in parentheses and
  // may hold blanks, so the fields are read after the last one).
  std::multimap<long, std::pair<std::string, std::string>> children;
  // Only the all-digit entries are processes; entries such as "self" are skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = read_all("/proc/" + pid + "/stat");
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long ppid = 0;
    // A process that vanished after the listing reads as empty text, fails the parenthesis search
    // above and is left out.
    if (rest >> state >> ppid)
      children.emplace(ppid, std::pair{pid, text.substr(open + 1, close - open - 1)});
  }
  std::vector<long> mine{static_cast<long>(getpid())};
  std::set<std::string> found;
  // Breadth-first over the tree: mine grows while it is walked, so the loop uses an index
  // (push_back may move the elements) and reaches children of children, such as a web process
  // under a sandbox process.
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const auto [from, to] = children.equal_range(mine[i]);
    for (auto it = from; it != to; ++it) {
      mine.push_back(std::stol(it->second.first));
      // The kernel keeps 15 characters of the name.
      if (it->second.second == "WebKitWebProces") found.insert(it->second.first);
    }
  }
  return found;
}

long cpu_ticks(const std::string& pid) {
  const std::string text = read_all("/proc/" + pid + "/stat");
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // After the name: state (field 3) ... utime (14), stime (15).
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  long utime = -1;
  // Counting starts at 3 because the first token after ')' is the state; the sum returns at field
  // 15, and text that ends earlier, as for a process already gone, gives -1.
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) return utime + std::stol(field);
  }
  return -1;
}

std::vector<std::string> thread_names(const std::string& pid) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload makes a vanished process give an empty list instead of throwing.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
    std::string name = read_all(task.path() / "comm");
    // comm ends in a newline, which would spoil comparisons with a thread's name.
    if (name.ends_with('\n')) name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

// frame is spliced in as script, not as a string, so the caller passes an expression; only
// messages whose source is that frame's window and whose type is 'deck-frames' update the count.
std::string keep_deck_frames_of(const std::string& frame) {
  return "window.__deckFrames = 0;"
         "window.addEventListener('message', (e) => {"
         "  const f = " +
         frame +
         ";"
         "  if (f && e.source === f.contentWindow && e.data && e.data.type === 'deck-frames')"
         "    window.__deckFrames = e.data.frames;"
         "});"
         "return true;";
}

}  // namespace kestrova::shell::testing
