/*
 * Registers the six presentation commands as asynchronous handlers on the command table. Each
 * lambda keeps its own copy of the shared session pointer. Every argument is read before any state
 * changes, and the first argument error becomes the outcome. Each handler then awaits the matching
 * operation from presentation.hpp and returns a JSON object or null.
 */
#include "server/live/presentation_commands.hpp"

#include <boost/json/object.hpp>

#include "server/live/presentation.hpp"
#include "server/state.hpp"

namespace kestrova::server {

namespace asio = boost::asio;
namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

void register_server_commands(ipc::CommandTable& table, std::shared_ptr<ServerState> session,
                              ServerExecutors executors, shell::Shell* shell) {
  table.add_async("start_presentation",
                  [session, executors, shell](const Args& args) -> asio::awaitable<Outcome> {
                    auto path = args.text("filePath");
                    if (!path) co_return path.error();
                    // The result carries its own optional, so an absent port reaches
                    // start_presentation as nullopt, and 9527 is used.
                    auto port = args.optional_port("port");
                    if (!port) co_return port.error();
                    auto started = co_await start_presentation(session, executors, shell,
                                                               std::move(*path), *port);
                    if (!started) co_return started.error();
                    json::object result;
                    // This is the port actually bound, which differs from the requested one after
                    // a fallback.
                    result["port"] = started->port;
                    result["slide_count"] = started->slide_count;
                    co_return json::value(std::move(result));
                  });

  table.add_async("stop_presentation", [session](const Args&) -> asio::awaitable<Outcome> {
    co_await stop_presentation(*session);
    co_return json::value(nullptr);
  });

  table.add_async("navigate_slide", [session](const Args& args) -> asio::awaitable<Outcome> {
    auto index = args.unsigned_int("index");
    if (!index) co_return index.error();
    // The index is stored and broadcast without being compared to slide_count.
    co_await navigate_slide(*session, *index);
    co_return json::value(nullptr);
  });

  table.add_async("get_presentation_state", [session](const Args&) -> asio::awaitable<Outcome> {
    const PresentationState s = co_await get_presentation_state(*session);
    json::object result;
    result["current_slide"] = s.current_slide;
    result["slide_count"] = s.slide_count;
    co_return json::value(std::move(result));
  });

  table.add_async("broadcast_cursor", [session](const Args& args) -> asio::awaitable<Outcome> {
    auto x = args.number("x");
    if (!x) co_return x.error();
    auto y = args.number("y");
    if (!y) co_return y.error();
    auto visible = args.boolean("visible");
    if (!visible) co_return visible.error();
    // When visible is false, x and y are still required but are left out of the sent text.
    co_await broadcast_cursor(*session, *x, *y, *visible);
    co_return json::value(nullptr);
  });

  table.add_async("broadcast_draw", [session](const Args& args) -> asio::awaitable<Outcome> {
    auto msg = args.text("msg");
    if (!msg) co_return msg.error();
    const Result<> sent = co_await broadcast_draw(*session, std::move(*msg));
    // sent fails with the check_draw_message text when msg is not JSON or names another type.
    co_return ipc::null_outcome(sent);
  });
}

}  // namespace kestrova::server
