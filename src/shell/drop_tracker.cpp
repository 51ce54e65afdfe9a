/*
 * Turns GTK's raw drag-and-drop callbacks into the page's event payloads with a four-phase state
 * machine. A motion starts a drag and asks for the file list, data completes an enter or a waiting
 * drop, a drop ends the drag, and a leave is only noted until settle decides what it means. Each
 * call returns a Step for the caller to act on: emit its events in order, request the data, or
 * finish the drop. The last position and the paths are kept between calls for the payloads.
 */
#include "shell/drop_tracker.hpp"

#include <boost/json/array.hpp>

namespace kestrova::shell {

namespace json = boost::json;

json::object DropTracker::event(const char* type, bool with_paths) const {
  json::object payload;
  payload["type"] = type;
  if (with_paths) {
    json::array paths;
    for (const std::string& p : paths_) paths.emplace_back(p);
    payload["paths"] = std::move(paths);
  }
  // Every payload carries the last position given to motion or drop, so a "drop" completed later
  // by data() reports where the drop happened.
  payload["position"] = json::object{{"x", x_}, {"y", y_}};
  return payload;
}

DropTracker::Step DropTracker::motion(int x, int y) {
  // A motion cancels a pending leave, because the pointer is still over the window.
  leave_pending_ = false;
  x_ = x;
  y_ = y;
  Step step;
  switch (phase_) {
    case Phase::idle:
      phase_ = Phase::entering;
      paths_.clear();
      step.request_data = true;
      break;
    case Phase::inside:
      step.events.push_back(event("over", false));
      break;
    case Phase::entering:
    case Phase::dropping:
      break;
  }
  return step;
}

DropTracker::Step DropTracker::data(std::vector<std::string> paths) {
  Step step;
  // Data that arrives in the idle or inside phase, such as a late list after a leave, is ignored.
  if (phase_ == Phase::entering) {
    paths_ = std::move(paths);
    phase_ = Phase::inside;
    step.events.push_back(event("enter", true));
  } else if (phase_ == Phase::dropping) {
    paths_ = std::move(paths);
    phase_ = Phase::idle;
    step.events.push_back(event("drop", true));
    step.finish = true;
  }
  return step;
}

void DropTracker::leave() {
  // During a drop, the leave that GTK sends before it is ignored; any other leave is only recorded
  // for settle().
  if (phase_ != Phase::dropping) leave_pending_ = true;
}

DropTracker::Step DropTracker::settle() {
  Step step;
  if (!leave_pending_) return step;
  leave_pending_ = false;
  // Only a drag the page has seen enter gets a "leave"; a drag still waiting for its list is just
  // reset.
  if (phase_ == Phase::inside) {
    json::object payload;
    payload["type"] = "leave";
    step.events.push_back(std::move(payload));
  }
  phase_ = Phase::idle;
  paths_.clear();
  return step;
}

DropTracker::Step DropTracker::drop(int x, int y) {
  leave_pending_ = false;
  x_ = x;
  y_ = y;
  Step step;
  if (phase_ == Phase::inside) {
    phase_ = Phase::idle;
    step.events.push_back(event("drop", true));
    step.finish = true;
    paths_.clear();
  } else if (phase_ == Phase::idle) {
    // A drop without a motion before it: the file list is still to come.
    phase_ = Phase::dropping;
    step.request_data = true;
  } else {
    // The list asked for at the enter has not arrived yet; it completes the drop.
    phase_ = Phase::dropping;
  }
  return step;
}

}  // namespace kestrova::shell
