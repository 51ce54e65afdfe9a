#pragma once
// The handlers of the deck pages: each reads what it needs from the session record under the lock
// (a reference to an immutable snapshot), releases it, then builds its answer.
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "server/http/answers.hpp"

namespace kestrova::server {

struct ServerState;

// "/" and "/presentation".
boost::asio::awaitable<Response> serve_presentation(ServerState& state);
// "/audience": constant, whether or not a deck is open.
Response serve_audience_wrapper();
// "/slide/{index}", `raw_index` as it appears in the path.
boost::asio::awaitable<Response> serve_single_slide(ServerState& state, std::string_view raw_index);
// "/slides/{*path}", `raw_path` as it appears in the path (percent-encoded).
boost::asio::awaitable<Response> serve_static(ServerState& state,
                                              boost::asio::any_io_executor blocking,
                                              std::string_view raw_path);

}  // namespace kestrova::server
