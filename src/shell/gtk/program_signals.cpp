/*
 * Routes SIGTERM, SIGINT and SIGHUP to one stored callback through GLib Unix signal sources, so it
 * runs on the main loop rather than in a signal handler.
 */
#include "shell/gtk/program_signals.hpp"

#include <glib-unix.h>
#include <signal.h>

#include <utility>

namespace kestrova::shell::gtk {

namespace {

std::function<void()>& program_end() {
  static std::function<void()> end;
  return end;
}

gboolean on_signal(gpointer) {
  if (program_end()) program_end()();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void end_program_on_signals(std::function<void()> end) {
  const bool first = !program_end();
  program_end() = std::move(end);
  // Later calls only replace the callback, and the sources are added once.
  if (!first) return;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, &on_signal, nullptr);
}

}  // namespace kestrova::shell::gtk
