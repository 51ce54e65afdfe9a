#include "shell/gtk/main_thread.hpp"

#include <atomic>
#include <thread>

namespace kestrova::shell::gtk {

namespace {
std::atomic<std::thread::id> main_thread_id{};
}

void set_main_thread() {
  main_thread_id.store(std::this_thread::get_id());
}

bool on_main_thread() {
  return main_thread_id.load() == std::this_thread::get_id();
}

namespace detail {

void attach_to_main(GSourceFunc run, gpointer data, GDestroyNotify destroy) {
  // An idle source on the default context rather than g_main_context_invoke: that one runs the
  // function on the calling thread whenever the main thread does not hold the context just then.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run, data, destroy);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace detail

}  // namespace kestrova::shell::gtk
