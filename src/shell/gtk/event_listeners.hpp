#pragma once
// The page's listeners registered through `plugin:event|listen`: each is an event name and the
// page's handler number, known by the event id the command answered. Commands add and remove
// them on the command thread while the main thread reads them to deliver an event, so every
// method may be called from any thread. A new page starts with none.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::shell::gtk {

class EventListeners {
 public:
  struct Listener {
    std::uint64_t id = 0;
    std::uint64_t handler = 0;
  };

  // The new listener's event id; ids are never reused within the process.
  std::uint64_t listen(std::string event, std::uint64_t handler);
  // An unknown id, or one listening to another event, is left alone.
  void unlisten(std::string_view event, std::uint64_t id);
  // The listeners of `event`, in the order they were added.
  std::vector<Listener> of(std::string_view event) const;
  void clear();

 private:
  struct Entry {
    std::string event;
    std::uint64_t handler;
  };
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace kestrova::shell::gtk
