/*
 * Decides once whether GL renders in software on this desktop. LIBGL_ALWAYS_SOFTWARE is checked
 * first, then the renderer name. That name comes from a throwaway EGL display for the GDK backend
 * in use, with a 1 × 1 pbuffer and an OpenGL ES 2 context made current. The verdict is cached in a
 * function-local static. composite_only_on_gpu uses it to turn WebKit's hardware acceleration off
 * when GL renders in software.
 */
#include "shell/gtk/gl_probe.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <cstdlib>

#include "shell/render_policy.hpp"

namespace kestrova::shell::gtk {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// The windowing system's platform. The display is opened anew (EGL_DEFAULT_DISPLAY), so it is
// not the one WebKit shares with GTK, and ending it here leaves WebKit's alone.
EGLDisplay own_display() {
  GdkDisplay* desktop = gdk_display_get_default();
  EGLenum platform = 0;
  // Any GDK backend other than X11 or Wayland yields EGL_NO_DISPLAY, so the probe answers nothing.
  if (desktop != nullptr && GDK_IS_X11_DISPLAY(desktop)) platform = EGL_PLATFORM_X11_KHR;
  if (desktop != nullptr && GDK_IS_WAYLAND_DISPLAY(desktop)) platform = EGL_PLATFORM_WAYLAND_KHR;
  if (platform == 0) return EGL_NO_DISPLAY;
  return eglGetPlatformDisplay(platform, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

std::optional<std::string> probe_gl_renderer() {
  EGLDisplay display = own_display();
  // A failed initialise returns before eglTerminate, leaving nothing to release.
  if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE)
    return std::nullopt;
  std::optional<std::string> renderer;
  // A pbuffer surface needs no window, so the probe runs before any window exists.
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES2_BIT, EGL_NONE};
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_TRUE &&
      eglChooseConfig(display, wanted, &config, 1, &found) == EGL_TRUE && found == 1) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE &&
        eglMakeCurrent(display, surface, surface, context) == EGL_TRUE) {
      using GetString = const unsigned char* (*)(unsigned);
      // glGetString is looked up at run time through EGL rather than linked in. A failed lookup
      // leaves the renderer unknown.
      auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
      const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
      if (name != nullptr) renderer = reinterpret_cast<const char*>(name);
      // The context is released from this thread before it and the surface are destroyed.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
  // Terminating the display and releasing the thread's EGL state leaves nothing bound on the
  // calling thread.
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

bool gl_is_software() {
  // The lambda runs on the first call only. Later calls return the stored verdict, and C++ makes
  // that initialisation run once even across threads.
  static const bool software = [] {
    if (gl_forced_to_software(std::getenv("LIBGL_ALWAYS_SOFTWARE"))) return true;
    const auto renderer = probe_gl_renderer();
    return renderer && is_software_renderer(*renderer);
  }();
  return software;
}

void composite_only_on_gpu(WebKitWebView* view) {
  // With a GPU behind GL, the view's settings are left as they are.
  if (gl_is_software())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace kestrova::shell::gtk
