#pragma once
// WebKit's processes behind this process's windows, read from /proc, and the animation frames a
// deck reports to the page that holds it (tests/fixtures/decks/animated.html).
#include <set>
#include <string>
#include <vector>

namespace kestrova::shell::testing {

// The pids of WebKit's web processes among this process's descendants (the sandbox may sit in
// between).
std::set<std::string> web_processes();

// utime + stime of the process in clock ticks, or -1 once it is gone.
long cpu_ticks(const std::string& pid);

// The names of the process's threads (none once it is gone); the kernel keeps 15 characters.
std::vector<std::string> thread_names(const std::string& pid);

// Page script: from now on keeps in window.__deckFrames the last count of animation frames that
// the frame `frame` (a script expression for its element) reported; answers true.
std::string keep_deck_frames_of(const std::string& frame);

}  // namespace kestrova::shell::testing
