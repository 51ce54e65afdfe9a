#include "http/transfer.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The code of a status line such as "HTTP/1.1 404 Not Found" or "HTTP/2 200".
unsigned status_code(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  unsigned code = 0;
  for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + static_cast<unsigned>(line[i] - '0');
  }
  return code;
}

// What one transfer has seen so far. libcurl passes the header lines of every response on the
// way (informational ones and redirects) but the body of the final response only.
class Transfer {
 public:
  Transfer(CURL* easy, BodySink& sink) : easy_(easy), sink_(sink) {}

  // One whole header line, its line break included. False aborts the transfer.
  bool on_header_line(std::string_view line) {
    if (delivered_) return true;  // trailers
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      head_ = Head{status_code(line), {}};
    } else if (line.empty()) {
      if (is_final()) return deliver();
    } else if ((line.front() == ' ' || line.front() == '\t') && !head_.headers.empty()) {
      // A folded line continues the previous header's value.
      auto& value = head_.headers.back().value;
      value += ' ';
      value += trim(line);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      head_.headers.push_back(
          Header{std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
    }
    return true;
  }

  // A piece of the final response's body. False aborts the transfer.
  bool on_body(std::string_view bytes) {
    if (!delivered_ && !deliver()) return false;
    if (!sink_.write(bytes)) {
      stopped_ = true;
      return false;
    }
    return true;
  }

  Result<Fetched> finish(CURLcode code, const char* error_text) {
    if (sink_error_) std::rethrow_exception(sink_error_);
    if (code == CURLE_OK && !delivered_) deliver();
    if (refused_status_) return fail("http status: " + std::to_string(*refused_status_));
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && stopped_))
      return Fetched{std::move(head_), {}};
    std::string description = *error_text ? error_text : curl_easy_strerror(code);
    while (!description.empty() && description.back() == '\n') description.pop_back();
    if (delivered_) return Fetched{std::move(head_), fail(std::move(description))};
    return fail(std::move(description));
  }

  // A callback must not let an exception pass through libcurl: it is kept and rethrown after.
  template <class F>
  bool guarded(F&& f) noexcept {
    try {
      return f();
    } catch (...) {
      sink_error_ = std::current_exception();
      return false;
    }
  }

 private:
  // Whether the header block just ended belongs to the final response: not an informational
  // one, nor a redirect that libcurl is about to follow (a 3xx with a Location).
  bool is_final() const {
    if (head_.status < 200) return false;
    if (head_.status >= 300 && head_.status < 400) {
      const std::string* location = head_.find("location");
      if (location && !location->empty()) return false;
    }
    return true;
  }

  bool deliver() {
    delivered_ = true;
    const char* url = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr)
      head_.url = url;
    if (head_.status >= 400 && head_.status <= 599) {
      refused_status_ = head_.status;
      return false;
    }
    if (!sink_.accept(head_)) {
      stopped_ = true;
      return false;
    }
    return true;
  }

  CURL* easy_;
  BodySink& sink_;
  Head head_;
  bool delivered_ = false;
  bool stopped_ = false;
  std::optional<unsigned> refused_status_;
  std::exception_ptr sink_error_;
};

std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  return transfer.guarded([&] { return transfer.on_header_line(line); }) ? line.size() : 0;
}

std::size_t body_callback(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view bytes(data, size * count);
  return transfer.guarded([&] { return transfer.on_body(bytes); }) ? bytes.size() : 0;
}

}  // namespace

Result<Fetched> run_transfer(CURL* easy, BodySink& sink) {
  Transfer transfer(easy, sink);
  std::array<char, CURL_ERROR_SIZE> error_text{};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text.data());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &header_callback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &body_callback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(easy);
  // The handle outlives this frame; it must not keep pointers into it.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  return transfer.finish(code, error_text.data());
}

}  // namespace kestrova::http
