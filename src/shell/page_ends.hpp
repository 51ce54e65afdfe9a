#pragma once
// A window whose web process ended without the program asking (a crash, a kill, the memory limit)
// loads its page again at once, as a browser does for a crashed tab. A page that keeps ending is
// not loaded forever: the third end within a minute gives it up, and an end after that, within
// the same minute, leaves the window as it is.
#include <chrono>
#include <cstddef>
#include <deque>

namespace kestrova::shell {

enum class AfterPageEnd {
  reload,   // load the page again where it was
  give_up,  // not again: the window shows what stands for its page instead
  leave,    // what stood for the page ended too: nothing more is tried for now
};

class PageEnds {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kSpan{60};
  static constexpr std::size_t kEndsToGiveUp = 3;

  // The page's web process ended at `at` (never earlier than the end before).
  AfterPageEnd ended(Clock::time_point at);

 private:
  std::deque<Clock::time_point> recent_;  // the ends within the last minute, oldest first
};

}  // namespace kestrova::shell
