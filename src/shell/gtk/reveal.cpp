// Revealing a file in the desktop's file manager: the file manager's D-Bus interface
// (org.freedesktop.FileManager1.ShowItems) when one answers on the session bus, otherwise the
// parent folder opened with the default handler for folders (GLib starts it with the standard
// streams only). No shell and no command line is involved, so nothing in the path can be taken as
// an option.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace kestrova::shell::gtk {

namespace {

// A file manager that is not running may be started by the bus; give it a few seconds, no more,
// as the caller waits for the answer.
constexpr int kShowItemsTimeoutMs = 5000;

Error reveal_failure(const std::string& reason) {
  return fail("Failed to reveal in file manager: " + reason);
}

// The session bus, only when its address is known: without one GLib would start dbus-launch to
// find it.
GObjectPtr<GDBusConnection> session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  bool known = address != nullptr && *address != '\0';
  if (!known) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    known = runtime != nullptr && *runtime != '\0' &&
            ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
  }
  if (!known) return nullptr;
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  return bus;
}

bool show_items(const char* uri) {
  GObjectPtr<GDBusConnection> bus = session_bus();
  if (!bus) return false;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri);
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &raw);
  GErrorPtr error(raw);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

Result<> GtkShell::reveal_in_folder(std::string_view path) {
  // The system would see only the text before a NUL byte, and so a different file.
  if (path.find('\0') != std::string_view::npos)
    return reveal_failure("the path contains a NUL character");
  const std::string text(path);
  GObjectPtr<GFile> file(g_file_new_for_path(text.c_str()));
  GString_ uri(g_file_get_uri(file.get()));
  if (show_items(uri.get())) return {};

  // The folder that holds the file; for a path that does not exist, the nearest folder above it
  // that does, so that the default handler can tell it is a folder. Never a file on the way (the
  // `tool.jar` of `tool.jar/x`): its default handler would open it as a document, or run it.
  GObjectPtr<GFile> folder(g_file_get_parent(file.get()));
  if (!folder) folder.reset(G_FILE(g_object_ref(file.get())));
  while (g_file_query_file_type(folder.get(), G_FILE_QUERY_INFO_NONE, nullptr) !=
         G_FILE_TYPE_DIRECTORY) {
    GObjectPtr<GFile> up(g_file_get_parent(folder.get()));
    if (!up) break;
    folder = std::move(up);
  }
  GString_ folder_uri(g_file_get_uri(folder.get()));
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(folder_uri.get(), nullptr, &raw)) {
    GErrorPtr error(raw);
    return reveal_failure(error_text(error.get()));
  }
  return {};
}

}  // namespace kestrova::shell::gtk
