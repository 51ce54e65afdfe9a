#include "server/slots/routes.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "server/http/answers.hpp"
#include "server/slots/files.hpp"
#include "server/slots/form.hpp"
#include "server/slots/multipart.hpp"
#include "server/slots/rules.hpp"
#include "server/state.hpp"
#include "util/async/blocking.hpp"

namespace kestrova::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

namespace {

// The folder of the open deck, or the 404 answer when there is none.
asio::awaitable<std::variant<fs::path, Response>> current_deck_folder(ServerState& state) {
  std::optional<std::string> file_path;
  {
    auto inner = co_await state.inner.lock();
    file_path = inner->file_path;
  }
  if (!file_path) co_return text_answer(http::status::not_found, "No presentation loaded");
  // A path naming nothing below a root (or nothing at all) has no folder to hold assets.
  if (fs::path(*file_path).relative_path().empty()) {
    co_return text_answer(http::status::not_found, "No presentation directory");
  }
  co_return deck_folder(*file_path);
}

// Uploads commit one at a time: the rename, the removal of the slot's other images and the
// message happen together, so two uploads for one slot leave exactly one image, and the last
// "image_updated" sent names it.
util::AsyncMutex<std::monostate>& commit_lock() {
  static util::AsyncMutex<std::monostate> lock;
  return lock;
}

// Feeds the request body to the multipart reader until the reader is done or the body ends.
// True when the body was read to its end.
asio::awaitable<bool> read_form_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                     http::request_parser<http::empty_body>& header,
                                     MultipartReader& reader) {
  if (header.is_done()) {
    reader.finish();
    co_return true;
  }
  if (beast::iequals(header.get()[http::field::expect], "100-continue")) {
    http::response<http::empty_body> go_on{http::status::continue_, header.get().version()};
    beast::error_code ec;
    co_await http::async_write(stream, go_on, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return false;
  }
  http::request_parser<http::buffer_body> body(std::move(header));
  body.body_limit(boost::none);  // the reader counts the limit itself
  std::vector<char> chunk(64 * 1024);
  while (!body.is_done() && reader.status() == MultipartStatus::reading) {
    body.get().body().data = chunk.data();
    body.get().body().size = chunk.size();
    beast::error_code ec;
    co_await http::async_read(stream, buffer, body, asio::redirect_error(asio::use_awaitable, ec));
    const std::size_t got = chunk.size() - body.get().body().size;
    if (got > 0) reader.feed(std::string_view(chunk.data(), got));
    if (ec && ec != http::error::need_buffer) break;
  }
  if (body.is_done()) reader.finish();
  co_return body.is_done();
}

}  // namespace

asio::awaitable<Response> handle_upload_image(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                              http::request_parser<http::empty_body>& header,
                                              ServerState& state, asio::any_io_executor blocking) {
  const bool keep_alive = header.get().keep_alive();
  bool body_read = header.is_done();
  // An answer given before the body was read to its end closes the connection, since the rest of
  // the body would otherwise be taken for the next request.
  auto answer = [&](Response res) {
    res.keep_alive(keep_alive && body_read);
    return res;
  };

  const auto boundary = form_data_boundary(header.get()[http::field::content_type]);
  if (!boundary) {
    co_return answer(text_answer(http::status::bad_request,
                                 "Invalid `boundary` for `multipart/form-data` request"));
  }
  auto folder = co_await current_deck_folder(state);
  if (auto* refusal = std::get_if<Response>(&folder)) co_return answer(std::move(*refusal));
  const fs::path deck = std::get<fs::path>(std::move(folder));

  UploadForm form;
  MultipartReader reader(*boundary, form);
  body_read = co_await read_form_body(stream, buffer, header, reader);

  const auto checked = check_upload(form);
  if (!checked) co_return answer(text_answer(http::status::bad_request, checked.error().text));
  const std::string& slot = checked->slot;
  const std::string image_name = slot + "." + checked->extension;
  const std::string_view data = checked->data;

  // The work for the blocking pool is named before it is awaited: GCC 12 destroys a lambda written
  // inside a co_await expression twice.
  const auto open_folder = [&] { return open_assets_folder(deck); };
  const auto opened = co_await util::run_blocking(blocking, open_folder);
  if (!opened) {
    co_return answer(text_answer(http::status::internal_server_error,
                                 "Failed to create assets dir: " + opened.error().text));
  }
  const AssetsFolder& assets = *opened;
  const auto write_temporary = [&] { return write_temporary_image(assets, image_name, data); };
  const auto temporary = co_await util::run_blocking(blocking, write_temporary);
  if (!temporary) {
    co_return answer(text_answer(http::status::internal_server_error,
                                 "Failed to write file: " + temporary.error().text));
  }

  const std::string path = image_path(slot, checked->extension);
  const auto finalize = [&] { return finalize_image(assets, *temporary, image_name); };
  const auto remove_others = [&] { remove_other_slot_images(assets, slot, image_name); };
  {
    auto committing = co_await commit_lock().lock();
    const auto finalized = co_await util::run_blocking(blocking, finalize);
    if (!finalized) {
      co_return answer(text_answer(http::status::internal_server_error,
                                   "Failed to finalize file: " + finalized.error().text));
    }
    co_await util::run_blocking(blocking, remove_others);
    auto inner = co_await state.inner.lock();
    inner->broadcast_tx.send(image_updated_message(path, slot));
  }
  co_return answer(content_answer(upload_answer_json(path), "application/json"));
}

asio::awaitable<Response> handle_image_manifest(ServerState& state,
                                                asio::any_io_executor blocking) {
  auto folder = co_await current_deck_folder(state);
  if (auto* refusal = std::get_if<Response>(&folder)) co_return std::move(*refusal);
  const fs::path deck = std::get<fs::path>(std::move(folder));
  const auto list = [&] { return read_image_manifest(deck); };  // named: see the upload
  const auto images = co_await util::run_blocking(blocking, list);
  Response res = content_answer(manifest_json(images), "application/json");
  res.set(http::field::cache_control, "no-store");
  co_return res;
}

}  // namespace kestrova::server
