#include "recording_shell.hpp"

#include <boost/json/object.hpp>

namespace kestrova::harness {

namespace json = boost::json;

namespace {

// An absent text becomes JSON null, so the key is present in every dialog record.
json::value optional_text(const std::optional<std::string>& text) {
  return text ? json::value(*text) : json::value(nullptr);
}

// From kind "save_file" this builds
// {"op":"save_file_dialog","title":...,"filters":[{"name":...,"extensions":[...]}],"default_path":null
// or text}.
json::object dialog_record(const std::string& kind, const shell::DialogSpec& spec) {
  json::array filters;
  for (const auto& filter : spec.filters) {
    json::array extensions(filter.extensions.begin(), filter.extensions.end());
    filters.push_back(json::object{{"name", filter.name}, {"extensions", std::move(extensions)}});
  }
  return json::object{{"op", kind + "_dialog"},
                      {"title", spec.title},
                      {"filters", std::move(filters)},
                      {"default_path", optional_text(spec.default_path)}};
}

}  // namespace

void RecordingShell::record(json::object entry) {
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(entry));
}

boost::asio::awaitable<Result<>> RecordingShell::create_window(shell::WindowSpec spec) {
  json::object entry{{"op", "create_window"}, {"label", spec.label},   {"title", spec.title},
                     {"width", spec.width},   {"height", spec.height}, {"url", spec.url}};
  std::lock_guard lock(mutex_);
  // The call is recorded before the duplicate check, so a refused create still shows in records().
  records_.push_back(std::move(entry));
  // insert's second member is false when the label is already present, and the set is then left
  // unchanged.
  if (!windows_.insert(spec.label).second) {
    co_return fail("A window with the label " + spec.label + " already exists");
  }
  co_return Result<>();
}

boost::asio::awaitable<bool> RecordingShell::has_window(std::string label) {
  std::lock_guard lock(mutex_);
  co_return windows_.contains(label);
}

// The stand-in's windows close at once.
boost::asio::awaitable<void> RecordingShell::request_close(std::string label) {
  std::lock_guard lock(mutex_);
  records_.push_back(json::object{{"op", "request_close"}, {"label", label}});
  windows_.erase(label);
  co_return;
}

boost::asio::awaitable<bool> RecordingShell::wait_destroyed(std::string label,
                                                            std::chrono::milliseconds) {
  // The timeout is not used: the answer comes at once from the label set, and it is true after
  // request_close.
  std::lock_guard lock(mutex_);
  co_return !windows_.contains(label);
}

void RecordingShell::emit(std::string event, json::value payload) {
  // record() has released the mutex before the hook runs, so the hook can call records() without
  // locking the non-recursive mutex twice.
  record(json::object{{"op", "emit"}, {"event", event}, {"payload", payload}});
  if (on_emit_) on_emit_(event, payload);
}

std::optional<std::string> RecordingShell::answer_dialog(const std::string& kind,
                                                         const shell::DialogSpec& spec) {
  std::lock_guard lock(mutex_);
  records_.push_back(dialog_record(kind, spec));
  // operator[] makes an empty queue for a kind never scripted, and that queue answers nullopt,
  // like a cancelled dialog.
  auto& queue = dialog_answers_[kind];
  if (queue.empty()) return std::nullopt;
  auto answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

boost::asio::awaitable<std::optional<std::string>> RecordingShell::open_file_dialog(
    shell::DialogSpec spec) {
  co_return answer_dialog("open_file", spec);
}

boost::asio::awaitable<std::optional<std::string>> RecordingShell::pick_folder_dialog(
    shell::DialogSpec spec) {
  co_return answer_dialog("pick_folder", spec);
}

boost::asio::awaitable<std::optional<std::string>> RecordingShell::save_file_dialog(
    shell::DialogSpec spec) {
  co_return answer_dialog("save_file", spec);
}

Result<> RecordingShell::open_url(std::string_view url) {
  record(json::object{{"op", "open_url"}, {"url", url}});
  return {};
}

Result<> RecordingShell::reveal_in_folder(std::string_view path) {
  record(json::object{{"op", "reveal_in_folder"}, {"path", path}});
  return {};
}

void RecordingShell::restart() {
  record(json::object{{"op", "restart"}});
}

json::array RecordingShell::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void RecordingShell::clear_records() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

Result<> RecordingShell::script_dialog(const std::string& kind,
                                       std::deque<std::optional<std::string>> answers) {
  // Only the three kinds the dialog methods pass to answer_dialog are accepted, so a misspelt kind
  // fails here instead of queuing answers that nothing would take.
  if (kind != "open_file" && kind != "pick_folder" && kind != "save_file") {
    return fail("unknown dialog kind " + kind);
  }
  std::lock_guard lock(mutex_);
  auto& queue = dialog_answers_[kind];
  // New answers go after any that are still queued, so the earlier answers are given first.
  for (auto& answer : answers) queue.push_back(std::move(answer));
  return {};
}

}  // namespace kestrova::harness
