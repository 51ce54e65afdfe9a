#pragma once
// The drag-and-drop events of files dragged onto the main window, as the page receives them:
// "enter" (with the paths) once the drag's file list is known, "over" while it moves, "drop"
// (with the paths) when it is let go, "leave" when it leaves without a drop. GTK reports a leave
// right before every drop, so a leave only counts once the event loop has settled without a drop.
#include <optional>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

namespace kestrova::shell {

class DropTracker {
 public:
  struct Step {
    std::vector<boost::json::object> events;  // payloads to emit, in order
    bool request_data = false;                // ask the drag's source for its file list
    bool finish = false;                      // the drop is complete: tell the source
  };

  Step motion(int x, int y);
  Step data(std::vector<std::string> paths);
  // A leave as GTK reports it; call settle() once the loop is idle.
  void leave();
  Step settle();
  Step drop(int x, int y);

  bool active() const { return phase_ != Phase::idle; }

 private:
  enum class Phase { idle, entering, inside, dropping };
  boost::json::object event(const char* type, bool with_paths) const;

  Phase phase_ = Phase::idle;
  std::vector<std::string> paths_;
  int x_ = 0;  // logical pixels from the window's top left corner
  int y_ = 0;
  bool leave_pending_ = false;
};

}  // namespace kestrova::shell
