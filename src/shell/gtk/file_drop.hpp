#pragma once
// Files dragged onto the main window from other applications: reported to the page as
// drag-and-drop events (see drop_tracker.hpp) and never handed to WebKit, which would otherwise
// navigate to a dropped file. Drags that start in a page, and drags without a file list, stay
// WebKit's.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include <boost/json/object.hpp>

#include "shell/drop_tracker.hpp"

namespace kestrova::shell::gtk {

class FileDrop {
 public:
  using Emit = std::function<void(const boost::json::object& payload)>;
  FileDrop(GtkWidget* widget, Emit emit);
  ~FileDrop();
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
  static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
  static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                      guint time, gpointer);
  static gboolean on_settle(gpointer);

  bool is_file_drag(GdkDragContext* context) const;
  void follow(GdkDragContext* context);
  void apply(const DropTracker::Step& step, guint time);

  GtkWidget* widget_;
  Emit emit_;
  DropTracker tracker_;
  GdkDragContext* context_ = nullptr;  // the drag being followed; not owned
  bool awaiting_data_ = false;
  guint settle_source_ = 0;
  std::vector<gulong> handlers_;
};

}  // namespace kestrova::shell::gtk
