#include "server/live/ws_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/array.hpp>

#include <cstdio>
#include <exception>
#include <string>

#include "server/http/access.hpp"
#include "server/live/messages.hpp"
#include "server/state.hpp"
#include "shell/shell.hpp"
#include "util/async/event.hpp"

namespace kestrova::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = boost::json;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
using WsStream = websocket::stream<beast::tcp_stream>;

// Pages send only small reports; anything larger is not ours.
constexpr std::size_t kMaxPageMessage = 64 * 1024;

bool iequals(std::string_view a, std::string_view b) {
  return beast::iequals(a, b);
}

bool connection_names_upgrade(const http::fields& fields) {
  auto range = fields.equal_range(http::field::connection);
  for (auto it = range.first; it != range.second; ++it) {
    for (const auto& token : http::token_list(it->value())) {
      if (iequals(token, "upgrade")) return true;
    }
  }
  return false;
}

// Applies one report of the page to the session record.
asio::awaitable<void> apply_page_message(ServerState& state, const WsIncoming& message) {
  if (message.type == "slideCount" && message.count) {
    auto inner = co_await state.inner.lock();
    inner->slide_count = *message.count;
  } else if (message.type == "navigate" && message.slide) {
    auto inner = co_await state.inner.lock();
    inner->current_slide = *message.slide;
    inner->broadcast_tx.send(navigate_message(*message.slide));
  } else if (message.type == "viewport" && message.width && message.height) {
    auto inner = co_await state.inner.lock();
    inner->audience_viewport = std::pair{*message.width, *message.height};
    if (inner->app_handle != nullptr) {
      inner->app_handle->emit("audience-viewport", json::array{*message.width, *message.height});
    }
  }
}

// Ends the connection at once: the page sees it close and reconnects.
void drop_connection(WsStream& ws) {
  beast::get_lowest_layer(ws).close();
}

// Writes every broadcast text to the page, in channel order.
asio::awaitable<void> forward(WsStream& ws, Subscription& subscription) {
  for (;;) {
    auto text = co_await subscription.recv();
    if (!text) {
      // Fell too far behind: close, so the page reconnects and is greeted with the current slide.
      if (text.error() == RecvError::lagged) drop_connection(ws);
      co_return;
    }
    auto [ec, written] = co_await ws.async_write(asio::buffer(**text), use_tuple);
    if (ec) co_return;
  }
}

// A page that stops reading can leave the forwarder stuck in a write while its queue overflows:
// the lag is noticed here and the connection closed, which also ends that write.
asio::awaitable<void> watch_lag(WsStream& ws, Subscription& subscription) {
  co_await subscription.wait_ended();
  if (subscription.lagged()) drop_connection(ws);
}

// Completion of a helper task of the session; an exception there is a bug, reported once.
struct HelperDone {
  util::AsyncEvent* done;
  void operator()(std::exception_ptr error) const {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "Server error: %s\n", e.what());
      } catch (...) {
      }
    }
    done->set();
  }
};

}  // namespace

std::optional<HandshakeRefusal> check_ws_handshake(const http::request<http::empty_body>& req) {
  if (req.method() != http::verb::get) {
    return HandshakeRefusal{http::status::method_not_allowed, "Request method must be `GET`"};
  }
  if (!connection_names_upgrade(req)) {
    return HandshakeRefusal{http::status::bad_request,
                            "Connection header did not include 'upgrade'"};
  }
  auto upgrade = req.find(http::field::upgrade);
  if (upgrade == req.end() || !iequals(upgrade->value(), "websocket")) {
    return HandshakeRefusal{http::status::bad_request,
                            "`Upgrade` header did not include 'websocket'"};
  }
  if (req.find(http::field::sec_websocket_key) == req.end()) {
    return HandshakeRefusal{http::status::bad_request, "`Sec-WebSocket-Key` header missing"};
  }
  auto version = req.find(http::field::sec_websocket_version);
  if (version == req.end() || version->value() != "13") {
    return HandshakeRefusal{http::status::bad_request,
                            "`Sec-WebSocket-Version` header did not include '13'"};
  }
  if (req.version() != 11) {
    return HandshakeRefusal{
        http::status::upgrade_required,
        "WebSocket request couldn't be upgraded since no upgrade state was present"};
  }
  return std::nullopt;
}

asio::awaitable<void> handle_ws(beast::tcp_stream stream, http::request<http::empty_body> request,
                                std::shared_ptr<ServerState> state, const OwnOrigins& own) {
  stream.expires_never();
  WsStream ws(std::move(stream));
  ws.read_message_max(kMaxPageMessage);
  // Each session message goes out as exactly one text frame, however long it is.
  ws.auto_fragment(false);
  const std::optional<std::string_view> origin = request_origin(request);
  ws.set_option(websocket::stream_base::decorator([origin = std::string(origin.value_or("")),
                                                   has_origin = origin.has_value(),
                                                   own](websocket::response_type& res) {
    res.erase(http::field::server);
    add_cors_headers(res, has_origin ? std::optional<std::string_view>(origin) : std::nullopt, own);
  }));
  if (auto [ec] = co_await ws.async_accept(request, use_tuple); ec) co_return;

  // Greeting: read the current slide and subscribe in one hold of the lock, so that no broadcast
  // falls between the two; the first frame is written before the forwarder starts, so nothing
  // reaches the page before it.
  std::uint64_t slide = 0;
  std::optional<Subscription> subscription;
  {
    auto inner = co_await state->inner.lock();
    slide = inner->current_slide;
    subscription.emplace(inner->broadcast_tx.subscribe());
  }
  ws.text(true);
  const std::string greeting = navigate_message(slide);
  co_await ws.async_write(asio::buffer(greeting), use_tuple);  // a failure ends the first read

  const auto executor = co_await asio::this_coro::executor;
  util::AsyncEvent forwarder_done;
  util::AsyncEvent watcher_done;
  asio::co_spawn(executor, forward(ws, *subscription), HelperDone{&forwarder_done});
  asio::co_spawn(executor, watch_lag(ws, *subscription), HelperDone{&watcher_done});

  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, size] = co_await ws.async_read(buffer, use_tuple);
    if (ec) break;
    if (ws.got_text()) {
      if (auto message = read_incoming(beast::buffers_to_string(buffer.data()))) {
        co_await apply_page_message(*state, *message);
      }
    }
    buffer.consume(buffer.size());
  }

  // The page is gone: stop forwarding, close the connection, and wait until both helpers have
  // let go of the stream and the subscription.
  subscription->close();
  beast::error_code ignored;
  beast::get_lowest_layer(ws).socket().close(ignored);
  co_await forwarder_done.wait();
  co_await watcher_done.wait();
}

}  // namespace kestrova::server
