#pragma once
// The page's listeners registered through `plugin:event|listen`: each is an event name and the
// page's handler number, known by the event id the command answered. Commands add and remove
// them on the command thread while the main thread reads them to deliver an event, so every
// method may be called from any thread. A new page starts with none.
//
// Each page load has a number. The bridge adds the number of the page a listen comes from when the
// call reaches the main thread, which is also where a new page's load is seen; a listen that runs
// only after its page has been replaced is dropped, so the new page never gets a handler number
// of the old one.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::shell {

inline constexpr const char* kListenCommand = "plugin:event|listen";
// The argument of `plugin:event|listen` with the page load of the call, set by the bridge.
inline constexpr const char* kPageLoadArgument = "pageLoad";

class EventListeners {
 public:
  struct Listener {
    std::uint64_t id = 0;
    std::uint64_t handler = 0;
  };

  // The page load now shown.
  std::uint64_t page_load() const;
  // The new listener's event id; ids are never reused within the process. Nothing, and no
  // listener, when `page_load` is not the one now shown.
  std::optional<std::uint64_t> listen(std::string event, std::uint64_t handler,
                                      std::uint64_t page_load);
  // An unknown id, or one listening to another event, is left alone.
  void unlisten(std::string_view event, std::uint64_t id);
  // The listeners of `event`, in the order they were added.
  std::vector<Listener> of(std::string_view event) const;
  // A new page load: every listener goes, and so does any later one of an older load.
  void clear();

 private:
  struct Entry {
    std::string event;
    std::uint64_t handler;
  };
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::uint64_t page_load_ = 0;
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace kestrova::shell
