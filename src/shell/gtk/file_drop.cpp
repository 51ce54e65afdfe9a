/*
 * Watches a widget's GTK drag signals and takes only drags that offer text/uri-list and do not
 * start in a web view. Each signal of a taken drag goes to a DropTracker. apply carries out the
 * Step it returns: it emits the payloads, asks for the URI list and finishes the drag. Only one
 * drag context is followed at a time, and follow resets the tracker for a new one. A leave is
 * recorded at once but settled later from an idle callback, so signals that arrive before it runs
 * still reach the followed drag.
 */
#include "shell/gtk/file_drop.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "shell/uri_list.hpp"

namespace kestrova::shell::gtk {

namespace {

GdkAtom uri_list_atom() {
  return gdk_atom_intern_static_string("text/uri-list");
}

}  // namespace

FileDrop::FileDrop(GtkWidget* widget, Emit emit) : widget_(widget), emit_(std::move(emit)) {
  // The handler ids are kept so the destructor can disconnect them. The pending idle source is
  // removed there too, so no callback reaches a destroyed object.
  handlers_.push_back(
      g_signal_connect(widget_, "drag-motion", G_CALLBACK(&FileDrop::on_motion), this));
  handlers_.push_back(
      g_signal_connect(widget_, "drag-leave", G_CALLBACK(&FileDrop::on_leave), this));
  handlers_.push_back(g_signal_connect(widget_, "drag-drop", G_CALLBACK(&FileDrop::on_drop), this));
  handlers_.push_back(
      g_signal_connect(widget_, "drag-data-received", G_CALLBACK(&FileDrop::on_data), this));
}

FileDrop::~FileDrop() {
  for (gulong id : handlers_) g_signal_handler_disconnect(widget_, id);
  if (settle_source_ != 0) g_source_remove(settle_source_);
}

bool FileDrop::is_file_drag(GdkDragContext* context) const {
  // A drag that started in a page (text, links, images) stays the page's.
  if (GtkWidget* source = gtk_drag_get_source_widget(context); source && WEBKIT_IS_WEB_VIEW(source))
    return false;
  // The drag must offer the URI-list target. Drags offering only other targets stay with other
  // handlers.
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
  }
  return false;
}

void FileDrop::follow(GdkDragContext* context) {
  // A new drag gets a fresh tracker and has no data request outstanding.
  context_ = context;
  tracker_ = DropTracker();
  awaiting_data_ = false;
}

void FileDrop::apply(const DropTracker::Step& step, guint time) {
  // Order matters: events first, then the data request, then finishing. Finishing reports success
  // without deleting the source, and clearing context_ makes later signals of that drag be
  // ignored.
  for (const auto& payload : step.events) emit_(payload);
  if (step.request_data && context_ != nullptr) {
    awaiting_data_ = true;
    gtk_drag_get_data(widget_, context_, uri_list_atom(), time);
  }
  if (step.finish && context_ != nullptr) {
    gtk_drag_finish(context_, TRUE, FALSE, time);
    context_ = nullptr;
  }
}

gboolean FileDrop::on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                             gpointer data) {
  auto* self = static_cast<FileDrop*>(data);
  // The first motion of a drag not yet followed decides whether to take it. Returning FALSE leaves
  // the drag to the widget's other handlers.
  if (context != self->context_) {
    if (!self->is_file_drag(context)) return FALSE;
    self->follow(context);
  }
  const GdkDragAction offered = gdk_drag_context_get_actions(context);
  // Answers copy whenever the source offers it, so the drop is not taken as a move. Otherwise the
  // source's suggested action is used.
  gdk_drag_status(context,
                  (offered & GDK_ACTION_COPY) ? GDK_ACTION_COPY
                                              : gdk_drag_context_get_suggested_action(context),
                  time);
  self->apply(self->tracker_.motion(x, y), time);
  return TRUE;
}

void FileDrop::on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  auto* self = static_cast<FileDrop*>(data);
  if (context != self->context_) return;
  // Keeps the leave of a followed drag from reaching the widget's other handlers.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  self->tracker_.leave();
  // Only one idle source runs at a time. Leaves that arrive before it runs share it.
  if (self->settle_source_ == 0) self->settle_source_ = g_idle_add(&FileDrop::on_settle, self);
}

gboolean FileDrop::on_settle(gpointer data) {
  auto* self = static_cast<FileDrop*>(data);
  // Zeroed first, so a leave raised while the step is applied can schedule a new settle.
  self->settle_source_ = 0;
  self->apply(self->tracker_.settle(), GDK_CURRENT_TIME);
  // Once the tracker is idle, the next signal for any context is checked as a new drag.
  if (!self->tracker_.active()) self->context_ = nullptr;
  return G_SOURCE_REMOVE;
}

gboolean FileDrop::on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                           gpointer data) {
  auto* self = static_cast<FileDrop*>(data);
  if (context != self->context_) {
    if (!self->is_file_drag(context)) return FALSE;
    self->follow(context);
  }
  self->apply(self->tracker_.drop(x, y), time);
  return TRUE;
}

void FileDrop::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                       GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* self = static_cast<FileDrop*>(data);
  // Only data that apply asked for, for the followed drag, is taken. Any other data is left to
  // other handlers.
  if (context != self->context_ || !self->awaiting_data_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  self->awaiting_data_ = false;
  const guchar* bytes = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  std::string text;
  // A null buffer or a length of zero or less, as when retrieval fails, passes empty text to
  // paths_from_uri_list.
  if (bytes != nullptr && length > 0) text.assign(reinterpret_cast<const char*>(bytes), length);
  self->apply(self->tracker_.data(paths_from_uri_list(text)), time);
}

}  // namespace kestrova::shell::gtk
