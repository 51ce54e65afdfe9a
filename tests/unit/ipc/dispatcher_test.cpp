/*
 * Checks the dispatcher from the outside. Each test builds a command table, wraps it in a
 * Dispatcher built from a runtime's command and runtime executors, and dispatches calls by name
 * with a JSON object of arguments. It then waits on a promise that the answer callback fulfils.
 * The tests cover argument decoding and its rejection texts, names that are not handled, the
 * ordering of synchronous and asynchronous commands, and a command that throws. Answers are seen
 * only through the callback, so the test thread blocks on futures until the runtime delivers them.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <thread>

#include "ipc/dispatcher.hpp"
#include "util/async/event.hpp"
#include "util/async/mutex.hpp"
#include "util/json.hpp"
#include "util/runtime.hpp"

namespace kestrova::ipc {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// A tiny table whose commands echo their decoded arguments, covering every argument type.
class DispatcherTest : public ::testing::Test {
 protected:
  // runtime_ is declared before dispatcher_, so it is constructed first and its executors exist
  // when the dispatcher is built. Declaration order decides this, not the order in the initializer
  // list.
  DispatcherTest() : dispatcher_(make_table(), runtime_.commands(), runtime_.runtime()) {}

  // Each command decodes its keys in a fixed order and returns the first decoding error as its
  // outcome, which lets the table test check which key is reported when several are bad.
  static CommandTable make_table() {
    CommandTable t;
    t.add_sync("save_note", [](const Args& a) -> Outcome {
      auto path = a.text("filePath");
      if (!path) return path.error();
      auto slide = a.unsigned_int("slideIndex");
      if (!slide) return slide.error();
      auto text = a.text("text");
      if (!text) return text.error();
      // A successful save answers JSON null, which the table expects as the text "null".
      return json::value(nullptr);
    });
    t.add_async("navigate_slide", [](const Args& a) -> asio::awaitable<Outcome> {
      auto index = a.unsigned_int("index");
      if (!index) co_return index.error();
      co_return json::value(*index);
    });
    t.add_async("start_presentation", [](const Args& a) -> asio::awaitable<Outcome> {
      auto path = a.text("filePath");
      if (!path) co_return path.error();
      // The table shows the result of optional_port: an error for 70000, and an empty value for an
      // absent or null key, which value_or turns into 9527. So {"port":null} answers port 9527,
      // while 65535 passes through.
      auto port = a.optional_port("port");
      if (!port) co_return port.error();
      json::object o;
      o["port"] = port->value_or(9527);
      o["slide_count"] = 3;
      co_return json::value(std::move(o));
    });
    t.add_async("broadcast_cursor", [](const Args& a) -> asio::awaitable<Outcome> {
      auto x = a.number("x");
      if (!x) co_return x.error();
      auto y = a.number("y");
      if (!y) co_return y.error();
      auto visible = a.boolean("visible");
      if (!visible) co_return visible.error();
      // The number accessor yields doubles, so an x given as 1 is echoed as 1.0 in the expected
      // text [1.0,0.5,true].
      co_return json::value(json::array{*x, *y, *visible});
    });
    // The error text is passed through as the answer with no "invalid args" prefix, as the last
    // table case expects.
    t.add_sync("fails", [](const Args&) -> Outcome { return fail("Failed to read file: nope"); });
    return t;
  }

  // Turns a dispatch into a blocking call: the callback fulfils a promise on whichever thread
  // answers, and the caller waits on its future. When dispatch refuses the name, the callback is
  // never run, so a marker answer is returned instead of waiting on get() forever.
  Answer call(std::string_view name, std::string_view args) {
    std::promise<Answer> promise;
    auto object = util::parse_json(args);
    // The args literal must parse to a JSON object, because as_object() is called on it next.
    EXPECT_TRUE(object && object->is_object());
    const bool handled = dispatcher_.dispatch(name, object->as_object(),
                                              [&](Answer a) { promise.set_value(std::move(a)); });
    if (!handled) return Answer{false, "<not handled>"};
    return promise.get_future().get();
  }

  util::Runtime runtime_;
  Dispatcher dispatcher_;
};

TEST_F(DispatcherTest, DecodingTable) {
  const struct {
    const char* name;
    const char* args;
    bool ok;
    const char* answer;  // exact JSON of the answer, or a prefix of the rejection text
  } cases[] = {
      {"navigate_slide", R"({"index":2})", true, "2"},
      {"navigate_slide", R"({"index":18446744073709551615})", true, "18446744073709551615"},
      {"navigate_slide", R"({"index":-1})", false,
       "\"invalid args `index` for command `navigate_slide`: invalid value: integer `-1`"},
      {"navigate_slide", R"({"index":1.5})", false,
       "\"invalid args `index` for command `navigate_slide`: invalid type: floating point"},
      {"navigate_slide", R"({"index":2.0})", false, "\"invalid args `index`"},
      {"navigate_slide", R"({"index":1e2})", false, "\"invalid args `index`"},
      {"navigate_slide", R"({"index":"2"})", false, "\"invalid args `index`"},
      {"navigate_slide", R"({"index":null})", false, "\"invalid args `index`"},
      {"navigate_slide", R"({})", false,
       "\"invalid args `index` for command `navigate_slide`: command navigate_slide missing "
       "required key index\""},
      {"start_presentation", R"({"filePath":"/d.html"})", true, R"({"port":9527,"slide_count":3})"},
      {"start_presentation", R"({"filePath":"/d.html","port":null})", true,
       R"({"port":9527,"slide_count":3})"},
      {"start_presentation", R"({"filePath":"/d.html","port":65535,"foo":1})", true,
       R"({"port":65535,"slide_count":3})"},
      {"start_presentation", R"({"filePath":"/d.html","port":70000})", false,
       "\"invalid args `port` for command `start_presentation`: invalid value"},
      {"start_presentation", R"({"filePath":null})", false, "\"invalid args `filePath`"},
      {"broadcast_cursor", R"({"x":1,"y":0.5,"visible":true})", true, "[1.0,0.5,true]"},
      {"broadcast_cursor", R"({"x":1,"y":0.5,"visible":"true"})", false,
       "\"invalid args `visible` for command `broadcast_cursor`: invalid type: string"},
      {"broadcast_cursor", R"({"x":null,"y":0.5,"visible":true})", false, "\"invalid args `x`"},
      // The first bad key in decoding order wins; later keys are not looked at.
      {"save_note", R"({"slideIndex":1})", false,
       "\"invalid args `filePath` for command `save_note`: command save_note missing required key "
       "filePath\""},
      {"save_note", R"({"filePath":"/d","slideIndex":1})", false,
       "\"invalid args `text` for command `save_note`: command save_note missing required key "
       "text\""},
      {"save_note", R"({"filePath":"/d","slideIndex":-1})", false, "\"invalid args `slideIndex`"},
      {"save_note", R"({"filePath":"/d","slideIndex":0,"text":"hi"})", true, "null"},
      {"fails", R"({})", false, "\"Failed to read file: nope\""},
  };
  // A success must match the answer text exactly, while a rejection only has to start with the
  // listed text, so a case can give just the leading part of a long message.
  for (const auto& c : cases) {
    const Answer a = call(c.name, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.name << " " << c.args << " -> " << a.json;
    if (c.ok) {
      EXPECT_EQ(a.json, c.answer) << c.name << " " << c.args;
    } else {
      // rfind with position 0 can only match at the start, so it returns 0 exactly when a.json
      // begins with the expected prefix, and npos otherwise.
      EXPECT_EQ(a.json.rfind(c.answer, 0), 0u) << c.name << " " << c.args << " -> " << a.json;
    }
  }
}

TEST_F(DispatcherTest, UnknownAndMiscasedNamesAreNotHandled) {
  auto object = json::object{};
  // Names match case-sensitively: Navigate_slide is refused though navigate_slide exists. The
  // callback calls FAIL(), so any answer to an unhandled name fails the test.
  EXPECT_FALSE(dispatcher_.dispatch("Navigate_slide", object, [](Answer) { FAIL(); }));
  EXPECT_FALSE(dispatcher_.dispatch("nope", object, [](Answer) { FAIL(); }));
  EXPECT_EQ(not_found_text("nope"), "Command nope not found");
}

// Twenty calls of one sleeping synchronous command are sent at once. running counts how many
// bodies are active, so a second entry while one sleeps sets overlapped, and order records each
// call's n as it runs.
TEST_F(DispatcherTest, SynchronousCommandsRunOneAtATimeInArrivalOrder) {
  CommandTable t;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  t.add_sync("step", [&](const Args& a) -> Outcome {
    if (running.fetch_add(1) != 0) overlapped = true;
    // The 2 ms sleep widens the window in which an overlapping run would be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    order.push_back(static_cast<int>(*a.unsigned_int("n")));
    running.fetch_sub(1);
    return json::value(nullptr);
  });
  Dispatcher d(std::move(t), runtime_.commands(), runtime_.runtime());
  std::vector<std::future<void>> done;
  std::vector<std::promise<void>> promises(20);
  for (int i = 0; i < 20; ++i) {
    done.push_back(promises[i].get_future());
    json::object args;
    args["n"] = i;
    // promises is sized before the loop and never grows, so the reference each callback captures
    // stays valid until every future has been waited on.
    ASSERT_TRUE(d.dispatch("step", args, [&promises, i](Answer) { promises[i].set_value(); }));
  }
  for (auto& f : done) f.get();
  EXPECT_FALSE(overlapped);
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
}

// Asynchronous commands called back to back take a lock in the order of the calls, whether it is
// free when they arrive or held by someone else; a command that then waits for something slow
// does not hold up the calls behind it.
TEST_F(DispatcherTest, AsynchronousCommandsReachTheirFirstLockInArrivalOrder) {
  // A long run of calls makes an ordering slip more likely to show up.
  constexpr int kCalls = 2000;
  util::AsyncMutex<std::vector<int>> lock;
  util::AsyncEvent slow_may_finish;
  CommandTable t;
  // The lock guard is a temporary, so it is released at the end of the push_back statement; each
  // step holds the lock only while it records its n.
  t.add_async("step", [&](const Args& a) -> asio::awaitable<Outcome> {
    const int n = static_cast<int>(*a.unsigned_int("n"));
    (co_await lock.lock())->push_back(n);
    co_return json::value(nullptr);
  });
  // slow records -1 and drops the lock in the same statement, then waits on slow_may_finish
  // without holding it. Because it is sent first, -1 must lead the order.
  t.add_async("slow", [&](const Args&) -> asio::awaitable<Outcome> {
    (co_await lock.lock())->push_back(-1);
    co_await slow_may_finish.wait();
    co_return json::value(nullptr);
  });
  Dispatcher d(std::move(t), runtime_.commands(), runtime_.runtime());

  // Each call's answer, as a future.
  auto call = [&](std::string_view name, json::object args) {
    // The promise sits behind a shared pointer so the callback copy owns it and keeps it alive for
    // as long as an answer may still arrive.
    auto p = std::make_shared<std::promise<void>>();
    auto f = p->get_future();
    EXPECT_TRUE(d.dispatch(name, std::move(args), [p](Answer) { p->set_value(); }));
    return f;
  };
  std::vector<std::future<void>> slow_done;
  // The scenario runs twice: once with the lock free when the calls arrive, and once with it held
  // by a holder coroutine until every call has been sent, so every command must queue on it.
  for (const bool held_at_first : {false, true}) {
    SCOPED_TRACE(held_at_first ? "lock held while the calls arrive" : "lock free");
    util::AsyncEvent release_holder;
    std::promise<void> holding;
    std::future<void> holder;
    if (held_at_first) {
      // The holder keeps its guard until release_holder is set. holding tells the test thread that
      // the lock is really taken before any call goes out.
      holder = asio::co_spawn(
          runtime_.runtime(),
          [&]() -> asio::awaitable<void> {
            auto guard = co_await lock.lock();
            holding.set_value();
            co_await release_holder.wait();
          },
          asio::use_future);
      holding.get_future().get();
    }
    // slow never finishes before the end of the test, so its futures from both rounds are
    // collected in slow_done outside the loop.
    slow_done.push_back(call("slow", {}));
    std::vector<std::future<void>> done;
    for (int i = 0; i < kCalls; ++i) done.push_back(call("step", {{"n", i}}));
    // The holder is released only after all calls have been dispatched, so in the held round they
    // are already queued in arrival order.
    release_holder.set();
    if (holder.valid()) holder.get();
    // Every step must answer while slow is still waiting, which shows the waiting command blocks
    // none of the calls behind it.
    for (auto& f : done) {
      ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready)
          << "a call waited for the slow command";
    }
    std::vector<int> expected{-1};
    for (int i = 0; i < kCalls; ++i) expected.push_back(i);
    // Reads the record under the lock and empties it with exchange, so the second round starts
    // from an empty vector.
    auto order = asio::co_spawn(
                     runtime_.runtime(),
                     [&]() -> asio::awaitable<std::vector<int>> {
                       auto guard = co_await lock.lock();
                       co_return std::exchange(*guard, {});
                     },
                     asio::use_future)
                     .get();
    EXPECT_EQ(order, expected);
  }
  // The slow commands of both rounds finish only now; waiting on slow_done keeps lock and event
  // alive until none of them still runs.
  slow_may_finish.set();
  for (auto& f : slow_done) f.get();
}

// Starting in arrival order binds a command to nothing once it has suspended: one that keeps its
// thread busy afterwards (here: blocked outright) leaves the calls behind it free to run.
TEST_F(DispatcherTest, ACommandBusyAfterItsFirstWaitHoldsUpNoOtherCall) {
  std::promise<void> busy;
  std::promise<void> may_finish;
  // finish.wait() blocks the command's thread itself rather than suspending the coroutine.
  auto finish = may_finish.get_future().share();
  CommandTable t;
  t.add_async("busy", [&](const Args&) -> asio::awaitable<Outcome> {
    // Posting to its own executor makes the command suspend once before it blocks.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    busy.set_value();
    finish.wait();
    co_return json::value(nullptr);
  });
  t.add_async("quick", [](const Args&) -> asio::awaitable<Outcome> { co_return json::value(1); });
  Dispatcher d(std::move(t), runtime_.commands(), runtime_.runtime());
  std::promise<void> busy_answered;
  ASSERT_TRUE(d.dispatch("busy", {}, [&](Answer) { busy_answered.set_value(); }));
  // The quick calls are sent only after busy is blocked inside its body, so they can answer only
  // if busy holds none of them up.
  busy.get_future().get();
  std::vector<std::future<void>> quick;
  for (int i = 0; i < 20; ++i) {
    auto p = std::make_shared<std::promise<void>>();
    quick.push_back(p->get_future());
    ASSERT_TRUE(d.dispatch("quick", {}, [p](Answer) { p->set_value(); }));
  }
  for (auto& f : quick) {
    // Each quick call must answer within 10 s while busy still blocks a thread.
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  // Unblocks busy and waits for its answer, so no callback touches this frame after the test
  // returns.
  may_finish.set_value();
  busy_answered.get_future().get();
}

TEST_F(DispatcherTest, ABugInACommandIsAnsweredOnce) {
  CommandTable t;
  t.add_async("boom", [](const Args&) -> asio::awaitable<Outcome> {
    // The co_return makes the lambda a coroutine, so the throw happens inside the coroutine body
    // rather than when the call is made.
    throw std::runtime_error("bad state");
    co_return json::value(nullptr);
  });
  Dispatcher d(std::move(t), runtime_.commands(), runtime_.runtime());
  // set_value throws on a second call, so answering twice would surface through this promise.
  std::promise<Answer> p;
  ASSERT_TRUE(d.dispatch("boom", {}, [&](Answer a) { p.set_value(std::move(a)); }));
  const Answer a = p.get_future().get();
  EXPECT_FALSE(a.ok);
  // The exception becomes a failed answer whose text is "Internal error: " followed by what().
  EXPECT_EQ(a.json, "\"Internal error: bad state\"");
}

}  // namespace
}  // namespace kestrova::ipc
