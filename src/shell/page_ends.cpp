/*
 * Keeps only the ends of the last kSpan, dropping older ones before adding each new end; the count
 * that remains picks reload, give_up or leave.
 */
#include "shell/page_ends.hpp"

namespace kestrova::shell {

AfterPageEnd PageEnds::ended(Clock::time_point at) {
  while (!recent_.empty() && at - recent_.front() >= kSpan) recent_.pop_front();
  recent_.push_back(at);
  if (recent_.size() < kEndsToGiveUp) return AfterPageEnd::reload;
  return recent_.size() == kEndsToGiveUp ? AfterPageEnd::give_up : AfterPageEnd::leave;
}

}  // namespace kestrova::shell
