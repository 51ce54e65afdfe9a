#pragma once
// Owning handles for GLib objects and strings.
#include <glib-object.h>

#include <memory>
#include <string>

namespace kestrova::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// The error's message, or `fallback` when there is none.
inline std::string error_text(const GError* error, const char* fallback = "unknown error") {
  return error && error->message ? std::string(error->message) : std::string(fallback);
}

}  // namespace kestrova::shell::gtk
