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
// A GET or HEAD on a path without a route (`path` as sent, from its first "/", without the query):
// the deck page's relative references, which the pages at the server's root resolve there. The
// file of that name in the deck's folder under the rules of "/slides/{*path}", or the empty 404 of
// a path without a route, whatever the reason it is not served.
boost::asio::awaitable<Response> serve_deck_file(ServerState& state,
                                                 boost::asio::any_io_executor blocking,
                                                 std::string_view path);

}  // namespace kestrova::server
