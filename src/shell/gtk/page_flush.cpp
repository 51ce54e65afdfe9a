/*
 * Runs the page's flush script under a time limit and calls `done` once. One Flush is shared by
 * the timeout source and the script's completion callback, and it holds `done`. Whichever of them
 * comes first calls finish, which removes the timer and cancels the script call, so the other
 * finds `done` empty.
 */
#include "shell/gtk/page_flush.hpp"

#include <memory>
#include <utility>

#include "shell/program_end.hpp"

namespace kestrova::shell::gtk {

namespace {

// Shared by the script's answer and the time limit; the first of them calls `done`.
struct Flush {
  std::function<void()> done;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;

  ~Flush() { g_object_unref(cancellable); }
  void finish() {
    if (!done) return;
    // `done` is cleared before the call, so any later finish returns at once, including the one
    // from the cancelled script's callback.
    auto call = std::move(done);
    done = nullptr;
    if (timer != 0) g_source_remove(timer);
    timer = 0;
    g_cancellable_cancel(cancellable);
    call();
  }
};

using Shared = std::shared_ptr<Flush>;

}  // namespace

void flush_page(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> done) {
  auto flush = std::make_shared<Flush>();
  flush->done = std::move(done);

  flush->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(bound.count()),
      [](gpointer data) -> gboolean {
        const Shared flush = *static_cast<Shared*>(data);
        // Cleared so that finish does not remove the source that GLib removes itself when this
        // returns.
        flush->timer = 0;  // ends with this call
        flush->finish();
        return G_SOURCE_REMOVE;
      },
      new Shared(flush), [](gpointer data) { delete static_cast<Shared*>(data); });

  // In the page's own world, where the interface keeps its functions.
  webkit_web_view_call_async_javascript_function(
      view, kPageFlushScript, -1, nullptr, nullptr, nullptr, flush->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owns the heap copy, so this callback's share of the Flush is released whether the call
        // completed or was cancelled.
        std::unique_ptr<Shared> held(static_cast<Shared*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        (*held)->finish();
      },
      new Shared(flush));
}

}  // namespace kestrova::shell::gtk
