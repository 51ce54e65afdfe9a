/*
 * Keeps listeners under one mutex in a map ordered by id, and ids only grow, so of() returns them
 * in the order they were registered. clear() empties the map and also advances the page-load
 * counter that listen() compares with.
 */
#include "shell/event_listeners.hpp"

namespace kestrova::shell {

std::uint64_t EventListeners::page_load() const {
  std::lock_guard lock(mutex_);
  return page_load_;
}

std::optional<std::uint64_t> EventListeners::listen(std::string event, std::uint64_t handler,
                                                    std::uint64_t page_load) {
  std::lock_guard lock(mutex_);
  if (page_load != page_load_) return std::nullopt;
  const std::uint64_t id = next_id_++;
  entries_.emplace(id, Entry{std::move(event), handler});
  return id;
}

void EventListeners::unlisten(std::string_view event, std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it != entries_.end() && it->second.event == event) entries_.erase(it);
}

std::vector<EventListeners::Listener> EventListeners::of(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<Listener> found;
  for (const auto& [id, entry] : entries_) {
    if (entry.event == event) found.push_back({id, entry.handler});
  }
  return found;
}

void EventListeners::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  // A listen that carries the old number now fails: after load 3 is cleared to 4, a call with
  // pageLoad 3 is rejected.
  ++page_load_;
}

}  // namespace kestrova::shell
