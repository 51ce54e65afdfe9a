#include "server/handlers.hpp"

#include <charconv>
#include <memory>
#include <string>

#include <boost/beast/http/field.hpp>

#include "server/deck/pages.hpp"
#include "server/http/static_files.hpp"
#include "server/state.hpp"
#include "util/async/blocking.hpp"

namespace kestrova::server {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

constexpr std::string_view kNoPresentation = "No presentation loaded";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

// A decimal u64 written with digits only.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

asio::awaitable<Response> serve_presentation(ServerState& state) {
  std::shared_ptr<const std::string> html;
  {
    auto inner = co_await state.inner.lock();
    html = inner->html;
  }
  if (!html) co_return text_answer(http::status::not_found, kNoPresentation);
  co_return content_answer(inject_presenter_script(*html, presenter_script()), kHtml);
}

Response serve_audience_wrapper() {
  return content_answer(std::string(audience_page()), kHtml);
}

asio::awaitable<Response> serve_single_slide(ServerState& state, std::string_view raw_index) {
  auto decoded = percent_decode(raw_index);
  if (!decoded)
    co_return text_answer(http::status::bad_request, "Invalid URL: invalid UTF-8 in path");
  auto index = parse_index(*decoded);
  if (!index) {
    co_return text_answer(http::status::bad_request,
                          "Invalid URL: Cannot parse `" + *decoded + "` to a `u64`");
  }
  std::shared_ptr<const deck::ParsedPresentation> parsed;
  {
    auto inner = co_await state.inner.lock();
    parsed = inner->parsed;
  }
  if (!parsed) co_return text_answer(http::status::not_found, kNoPresentation);
  if (*index >= parsed->extracted_slides.size()) {
    co_return text_answer(http::status::not_found,
                          "Slide " + std::to_string(*index) + " not found");
  }
  co_return content_answer(
      single_slide_page(parsed->font_links, parsed->styles, parsed->extracted_slides[*index].html),
      kHtml);
}

namespace {

// The file at the (percent-encoded) `raw_path` of the open deck's folder, under the static
// route's rules; its errors as the static route words them.
asio::awaitable<StaticAnswer> read_deck_file(ServerState& state, asio::any_io_executor blocking,
                                             std::string_view raw_path) {
  auto path = percent_decode(raw_path);
  if (!path) {
    co_return StaticAnswer{http::status::bad_request, "Invalid URL: invalid UTF-8 in path",
                           "text/plain; charset=utf-8"};
  }
  std::optional<std::filesystem::path> base;
  {
    auto inner = co_await state.inner.lock();
    if (inner->file_path) base = deck_folder(*inner->file_path);
  }
  if (!base) {
    co_return StaticAnswer{http::status::not_found, std::string(kNoPresentation),
                           "text/plain; charset=utf-8"};
  }
  // Named, not a temporary inside the co_await expression: GCC 12 destroys such temporaries twice.
  auto read = [base = std::move(*base), path = std::move(*path)] {
    return read_static_file(base, path);
  };
  co_return co_await util::run_blocking(blocking, std::move(read));
}

}  // namespace

asio::awaitable<Response> serve_static(ServerState& state, asio::any_io_executor blocking,
                                       std::string_view raw_path) {
  StaticAnswer answer = co_await read_deck_file(state, std::move(blocking), raw_path);
  if (answer.status != http::status::ok) co_return text_answer(answer.status, answer.body);
  co_return content_answer(std::move(answer.body), answer.content_type);
}

asio::awaitable<Response> serve_deck_file(ServerState& state, asio::any_io_executor blocking,
                                          std::string_view path) {
  // Only a path from the root names a file; its first slash stands for the deck's folder (a second
  // one makes the rest an absolute path, which the containment check refuses).
  if (!path.starts_with('/')) co_return empty_answer(http::status::not_found);
  StaticAnswer answer = co_await read_deck_file(state, std::move(blocking), path.substr(1));
  // Whatever is not a file of the deck's folder is the empty answer of a path without a route.
  if (answer.status != http::status::ok) co_return empty_answer(http::status::not_found);
  co_return content_answer(std::move(answer.body), answer.content_type);
}

}  // namespace kestrova::server
