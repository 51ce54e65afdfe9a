/*
 * Gives the shell tests their ways to wait and act on the GTK main loop: run_until spins the
 * default main context until a condition holds, and the script, load, snapshot and key helpers are
 * built on it. run_script runs a body as an async function in the page and reads its answer back
 * as JSON text, and wait_for_answer repeats it until the answer matches. Harness builds a
 * gtk::Application over the test pages with a table of probe commands, made once per process by
 * get; hold_commands and release_commands block and free the hold command. save_painted_window
 * snapshots until the picture settles.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "shell/gtk/context.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/test_pages.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::shell::testing {

namespace asio = boost::asio;
namespace json = boost::json;

std::string fixture_deck_with(std::string_view name, std::string_view tail) {
  const auto read =
      test::read_regular_file(std::filesystem::path(KESTROVA_FIXTURES) / "decks" / name);
  EXPECT_TRUE(read.has_value()) << "no fixture deck " << name;
  std::string deck = read.value_or("");
  // The tail goes before the last </body>, so its scripts come after the deck's content; without a
  // </body> it is appended at the end, and when the fixture is missing the tail is the whole deck.
  const auto body_end = deck.rfind("</body>");
  deck.insert(body_end == std::string::npos ? deck.size() : body_end, tail);
  return deck;
}

// name and args are taken by value so that the coroutine frame owns them while it is suspended.
asio::awaitable<ipc::Outcome> run_command(const ipc::CommandTable::Entry* entry, std::string name,
                                          json::object args) {
  co_return co_await entry->async(ipc::Args(args, name));
}

ipc::Outcome Harness::call(const ipc::CommandTable& table, const std::string& name,
                           const std::string& args_json) {
  const ipc::CommandTable::Entry* entry = table.find(name);
  EXPECT_TRUE(entry != nullptr && entry->async) << name;
  // An unknown name, or an entry without an async form, fails the test and gives a failed outcome
  // without calling anything.
  if (entry == nullptr || !entry->async) return fail("no command " + name);
  // args_json must be a JSON object: json::parse throws on malformed text and as_object throws on
  // any other kind of value.
  return await(run_command(entry, name, json::parse(args_json).as_object()));
}

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // A tick keeps the loop from sleeping past the deadline; it is not what the wait relies on.
  const auto interval = std::clamp<std::chrono::milliseconds::rep>(timeout.count() / 4, 1, 100);
  const guint tick = g_timeout_add(
      static_cast<guint>(interval), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
      nullptr);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // done is checked before any iteration, so a condition that already holds returns without
  // running the loop; each blocking iteration ends at the latest with the next tick.
  bool met = done();
  while (!met && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    met = done();
  }
  // The tick source is removed on every exit, whether or not the condition was met.
  g_source_remove(tick);
  return met;
}

void wake_main_loop() {
  // Wakes a blocked g_main_context_iteration, so that run_until checks its condition again at once
  // instead of at the next tick; the secret and dropped commands call it from the command side.
  g_main_context_wakeup(nullptr);
}

void pump(std::chrono::milliseconds duration) {
  // The condition never holds, so the loop runs for the whole duration.
  run_until([] { return false; }, duration);
}

Script run_script(WebKitWebView* view, const std::string& body) {
  struct State {
    bool done = false;
    Script script;
  } state;
  // Stringified in the page, so that objects keep the order of their keys.
  const std::string wrapped =
      "const value = await (async () => {" + body + "\n})(); return JSON.stringify(value);";
  // The text is the body of a function that may await; a body "return 1 + 1" answers "2", one
  // returning "x" answers "\"x\"", and one returning nothing answers "null", since
  // JSON.stringify(undefined) is no string.
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(object), result, &error);
        if (value == nullptr) {
          // The message is copied into the string before the GError is freed.
          s->script.error = error ? error->message : "no value";
          if (error) g_error_free(error);
        } else {
          s->script.ok = true;
          gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
          s->script.json = text ? text : "null";
          g_free(text);
          g_object_unref(value);
        }
        s->done = true;
      },
      &state);
  if (!run_until([&] { return state.done; }))
    state.script.error = "timed out waiting for the script's answer";
  return state.script;
}

void start_script(WebKitWebView* view, const std::string& statements) {
  // The braces give the statements a block scope, so their const and let names do not clash with
  // an earlier call's. Nothing awaits the result, so a script that opens a dialog does not hold
  // the test up.
  const std::string block = "{" + statements + "\n}";
  webkit_web_view_evaluate_javascript(view, block.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

std::string script_answer(WebKitWebView* view, const std::string& body) {
  const Script s = run_script(view, body);
  // A failure comes back as text starting "error: ", which the waiters compare like any other
  // answer.
  return s.ok ? s.json : "error: " + s.error;
}

std::string wait_for_answer(WebKitWebView* view, const std::string& body,
                            const std::string& expected, std::chrono::milliseconds timeout) {
  // The last answer is returned even on timeout, so that an assertion can show what the page said
  // instead.
  std::string last;
  run_until(
      [&] {
        last = script_answer(view, body);
        return last == expected;
      },
      timeout);
  return last;
}

bool wait_loaded(WebKitWebView* view, const std::string& uri) {
  struct State {
    std::string uri;
    bool done = false;
    bool failed = false;
  } state{uri};
  const gulong changed = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
        auto* s = static_cast<State*>(data);
        const char* at = webkit_web_view_get_uri(v);
        // Only a finished load whose current URI is the wanted one counts; loads of other pages
        // are ignored.
        if (event == WEBKIT_LOAD_FINISHED && at && s->uri == at) s->done = true;
      }),
      &state);
  const gulong failed =
      g_signal_connect(view, "load-failed",
                       G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* failing, GError*,
                                      gpointer data) -> gboolean {
                         auto* s = static_cast<State*>(data);
                         // A failure for the wanted URI ends the wait too, but makes the result
                         // false; returning FALSE lets the other handlers run.
                         if (failing && s->uri == failing) s->done = s->failed = true;
                         return FALSE;
                       }),
                       &state);
  run_until([&] { return state.done; });
  // Both handlers are disconnected before state, which lives on this stack frame, goes away.
  g_signal_handler_disconnect(view, changed);
  g_signal_handler_disconnect(view, failed);
  return state.done && !state.failed;
}

namespace {

using Pixbuf = gtk::GObjectPtr<GdkPixbuf>;

// Writes what the window's web view shows to `path`, as the web view renders it: other windows on
// the display (the tests share one) may cover it meanwhile.
Result<> capture_window(GtkWindow* window, const std::string& path) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  // The window's single child must be the web view; a window with anything else is refused.
  if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) return fail("the window shows no web view");
  struct Snapshot {
    cairo_surface_t* surface = nullptr;
    GError* error = nullptr;
    bool done = false;
  };
  // Left to the callback when the wait gives up, so that a late answer has somewhere to go.
  auto* snapshot = new Snapshot;
  webkit_web_view_get_snapshot(
      WEBKIT_WEB_VIEW(child), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* taken = static_cast<Snapshot*>(data);
        taken->surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &taken->error);
        taken->done = true;
        wake_main_loop();
      },
      snapshot);
  if (!run_until([snapshot] { return snapshot->done; }))
    return fail("timed out waiting for the web view's snapshot");
  // The snapshot is owned here only once the callback has run, and then it is freed together with
  // its error.
  const std::unique_ptr<Snapshot> taken(snapshot);
  const gtk::GErrorPtr error(taken->error);
  if (taken->surface == nullptr) return fail("no snapshot: " + gtk::error_text(error.get()));
  const cairo_status_t written = cairo_surface_write_to_png(taken->surface, path.c_str());
  // The surface is destroyed whether or not writing it succeeded.
  cairo_surface_destroy(taken->surface);
  if (written != CAIRO_STATUS_SUCCESS)
    return fail("cannot write " + path + ": " + cairo_status_to_string(written));
  return {};
}

// The rows of pixels, without the padding at the end of each.
std::string pixel_bytes(GdkPixbuf* image) {
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  // The row length leaves out the padding: 3 pixels of 4 channels give 12 bytes even when the
  // rowstride is 16.
  const auto row =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(gdk_pixbuf_get_n_channels(image));
  const int stride = gdk_pixbuf_get_rowstride(image);
  const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(image));
  std::string bytes;
  bytes.reserve(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    bytes.append(pixels + static_cast<std::ptrdiff_t>(y) * stride, row);
  return bytes;
}

bool one_colour(const std::string& bytes, std::size_t pixel) {
  // Every pixel is compared with the first: with 4-byte pixels and 12 bytes, bytes 4 to 7 and 8 to
  // 11 are compared with 0 to 3. An empty buffer counts as one colour.
  for (std::size_t at = pixel; at + pixel <= bytes.size(); at += pixel)
    if (bytes.compare(at, pixel, bytes, 0, pixel) != 0) return false;
  return true;
}

}  // namespace

GtkWindow* visible_window(GType type, const std::string& title) {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  // The list is walked to its end, so with several matching windows the last one is returned.
  for (GList* it = windows; it != nullptr; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    const char* t = gtk_window_get_title(window);
    if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        t && title == t)
      found = window;
  }
  g_list_free(windows);
  return found;
}

void press_key(GtkWindow* window, guint keyval) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // The keycode and group come from the keyval's first keymap entry; a keyval with no entry is
  // sent without them.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event holds its own reference to the GDK window, which gdk_event_free releases.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    if (count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    if (keyboard != nullptr) gdk_event_set_device(event, keyboard);
    // The event is delivered at once through GTK's key handling, to whatever holds the focus in
    // the window.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

Result<> save_screen(const std::string& target) {
  GdkWindow* root = gdk_get_default_root_window();
  // The whole root window is read, so whatever is on the display at that moment is in the picture.
  Pixbuf image(gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                          gdk_window_get_height(root)));
  if (!image) return fail("the screen could not be read");
  GError* raw = nullptr;
  if (!gdk_pixbuf_save(image.get(), target.c_str(), "png", &raw, nullptr)) {
    const gtk::GErrorPtr error(raw);
    return fail("cannot write " + target + ": " + gtk::error_text(error.get()));
  }
  return {};
}

Result<> save_painted_window(GtkWindow* window, const std::string& target,
                             std::chrono::milliseconds timeout) {
  // Captures are written to a side file and renamed at the end, so the target is never a
  // half-written capture.
  const std::string capture = target + ".capture.png";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Result<> captured = fail("no capture was taken");
  std::string previous;
  int painted_captures = 0;
  bool painted = false;
  while (!painted && std::chrono::steady_clock::now() < deadline) {
    // The pump before each capture gives the view time to draw.
    pump(300ms);
    captured = capture_window(window, capture);
    if (!captured) continue;
    Pixbuf image(gdk_pixbuf_new_from_file(capture.c_str(), nullptr));
    if (!image) continue;
    std::string bytes = pixel_bytes(image.get());
    const auto pixel = static_cast<std::size_t>(gdk_pixbuf_get_n_channels(image.get()));
    // A capture of a single colour is taken as not drawn yet and counts for nothing.
    if (one_colour(bytes, pixel)) continue;
    // Alike in two captures in a row; or drawn a few times over while something on it keeps
    // changing (a running timer), which shows the page all the same.
    painted = bytes == previous || ++painted_captures >= 4;
    previous = std::move(bytes);
  }
  // captured holds the last attempt's result, so a failure of the final capture is returned even
  // after earlier ones succeeded.
  if (!captured) return captured;
  std::error_code ec;
  std::filesystem::rename(capture, target, ec);
  if (ec) return fail("cannot keep " + target + ": " + ec.message());
  // The last capture is kept under the target even when it was not judged painted, so it can still
  // be looked at.
  if (!painted) return fail("the window was not painted in time; its last capture is " + target);
  return {};
}

Result<> RecordingShell::open_url(std::string_view url) {
  // Guarded by mutex_, as is opened(), which hands back a copy.
  std::lock_guard lock(mutex_);
  opened_.emplace_back(url);
  return {};
}

std::vector<std::string> RecordingShell::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

ipc::CommandTable Harness::table() {
  ipc::CommandTable t;
  t.add_sync("echo", [](const ipc::Args& args) -> ipc::Outcome {
    auto text = args.text("text");
    if (!text) return text.error();
    return json::value(json::string(*text));
  });
  t.add_sync("fails", [](const ipc::Args&) -> ipc::Outcome {
    return fail("Failed to read file: No such file or directory (os error 2)");
  });
  // Waits n milliseconds on a timer of the runtime and answers n; {"n": 50} answers 50 after 50
  // ms.
  t.add_async("later", [this](const ipc::Args& args) -> asio::awaitable<ipc::Outcome> {
    auto n = args.unsigned_int("n");
    if (!n) co_return n.error();
    asio::steady_timer timer(runtime_.runtime(), std::chrono::milliseconds(*n));
    co_await timer.async_wait(asio::use_awaitable);
    co_return json::value(*n);
  });
  t.add_sync("secret", [this](const ipc::Args&) -> ipc::Outcome {
    // secret and dropped count their calls and wake the main loop, so that a run_until watching a
    // counter sees the change at once.
    ++secret_calls_;
    wake_main_loop();
    return json::value(json::string("secret"));
  });
  t.add_sync("dropped", [this](const ipc::Args&) -> ipc::Outcome {
    ++dropped_calls_;
    wake_main_loop();
    return json::value(nullptr);
  });
  t.add_sync("barrier", [](const ipc::Args&) -> ipc::Outcome { return json::value(nullptr); });
  t.add_sync("hold", [this](const ipc::Args&) -> ipc::Outcome {
    std::unique_lock lock(hold_mutex_);
    // Blocks the thread that runs it until release_commands clears holding_; when holding_ is
    // already false it answers at once.
    hold_changed_.wait(lock, [this] { return !holding_; });
    return json::value(nullptr);
  });
  // Emits from the command thread, as a command would.
  t.add_sync("emit", [this](const ipc::Args& args) -> ipc::Outcome {
    auto event = args.text("event");
    if (!event) return event.error();
    auto payload = args.text("payload");
    if (!payload) return payload.error();
    // payload must be JSON text, as json::parse throws on anything else.
    app_->shell().emit(*event, json::parse(*payload));
    return json::value(nullptr);
  });
  return t;
}

Harness::Harness() {
  // The table's commands capture this, so they rely on the Harness that owns the dispatcher; the
  // dispatcher is made before command_handler is given it.
  dispatcher_ = std::make_unique<ipc::Dispatcher>(table(), runtime_.commands(), runtime_.runtime());
  app_ = std::make_unique<gtk::Application>(runtime_);
  app_->plugin(gtk::opener_plugin(desktop_, {.link_handling = true}));
  // Real dialogs over the main window; the process plugin stays out, as its exit would end the
  // test program.
  app_->plugin(gtk::dialog_plugin(app_->shell()));
  app_->command_handler(*dispatcher_);
}

void Harness::hold_commands() {
  std::lock_guard lock(hold_mutex_);
  holding_ = true;
}

void Harness::release_commands() {
  {
    std::lock_guard lock(hold_mutex_);
    holding_ = false;
  }
  // Notified after the lock is released, so that the woken hold commands can take the mutex at
  // once.
  hold_changed_.notify_all();
}

namespace {
// Set once construction of the harness has been tried, even when it failed.
bool built = false;
}

bool Harness::exists() {
  return built;
}

Harness* Harness::get() {
  // The lambda runs once, on the first call; a failed build leaves the pointer null for every
  // later call, while exists() still answers true.
  static Harness* harness = [] {
    built = true;
    auto* h = new Harness();
    auto context = gtk::build_context(test_pages(), {});
    EXPECT_TRUE(context);
    if (!context) return static_cast<Harness*>(nullptr);
    auto built = h->app_->build(std::move(*context));
    EXPECT_TRUE(built) << (built ? "" : built.error().text);
    if (!built) return static_cast<Harness*>(nullptr);
    auto ready = h->app_->ready();
    EXPECT_TRUE(ready);
    WebKitWebView* view = h->main_view();
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view),
                                                                TRUE);
    // The test pages' first load is awaited before any test uses the view.
    EXPECT_TRUE(wait_loaded(view, "kestrova://localhost/"));
    return h;
  }();
  return harness;
}

}  // namespace kestrova::shell::testing
