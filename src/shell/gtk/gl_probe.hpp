#pragma once
// What GL draws with on this desktop, asked once: a page composited through a software
// rasteriser costs several cores, so the windows then paint without compositing.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace kestrova::shell::gtk {

// GL_RENDERER of a context on an EGL display of its own for the desktop's windowing system
// (X11 or Wayland), or nothing when there is no such display or context.
std::optional<std::string> probe_gl_renderer();

// Whether GL draws in software here (LIBGL_ALWAYS_SOFTWARE, or the renderer probe_gl_renderer
// names); worked out once. Without an answer, the GPU is assumed.
bool gl_is_software();

// Lets the view composite its layers only where GL has a GPU driver behind it.
void composite_only_on_gpu(WebKitWebView* view);

}  // namespace kestrova::shell::gtk
