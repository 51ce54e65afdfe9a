/*
 * Builds the context the shell needs before it starts: it checks that the embedded interface has
 * "/index.html" and, when the icon table holds "/32x32.png", decodes that PNG into RGBA rows with
 * no padding. build_context can run directly, or through build_context_on_own_thread on a thread
 * with an 8 MiB stack. For the threaded path, the caller's copies of both tables travel in a Job.
 * build_job runs build_context and stores the outcome in the Job, and the caller reads it only
 * after pthread_join.
 */
#include "shell/gtk/context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/gobject.hpp"

namespace kestrova::shell::gtk {

namespace {

// The stack size given to the thread: 8 × 1024 × 1024.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;  // 8,388,608 bytes

Result<> decode_icon(const Asset& asset, AppContext& context) {
  auto png = decode_asset(asset);
  if (!png) return png.error();
  // Feeds the PNG bytes through a pixbuf loader and adds an alpha channel if needed. It then
  // copies the pixels row by row into context.icon_rgba and sets the width and height. An error at
  // any step returns before icon_rgba is resized.
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  GError* raw = nullptr;
  // The && chain stops at the first failing step, so `raw` holds at most one error. Closing the
  // loader lets it finish the image before the pixbuf is read.
  const bool written =
      loader &&
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()),
                              png->size(), &raw) &&
      gdk_pixbuf_loader_close(loader.get(), &raw);
  // Taking ownership here frees the error on every return path below, success included.
  GErrorPtr error(raw);
  if (!written) return fail("Failed to decode the window icon: " + error_text(error.get()));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (decoded == nullptr) return fail("Failed to decode the window icon");
  // With FALSE, an opaque alpha channel is added to an RGB image, giving 4 channels. The check for
  // 8 bits a sample guards the 4-bytes-a-pixel copy that follows.
  GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8)
    return fail("Failed to decode the window icon: not 8-bit RGBA");
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  // The rowstride can be wider than width × 4, so rows are copied one by one to drop the padding.
  // A 32 × 32 icon gives a buffer of 4096 bytes, 128 bytes a row.
  context.icon_rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    std::memcpy(context.icon_rgba.data() + static_cast<std::size_t>(y) * width * 4,
                pixels + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
  }
  context.icon_width = width;
  context.icon_height = height;
  return {};
}

// Carries the tables into the thread and the outcome back. `result` stays empty unless build_job
// reached its assignment.
struct Job {
  AssetTable assets;
  AssetTable icons;
  std::optional<Result<AppContext>> result;
};

void* build_job(void* data) {
  auto* job = static_cast<Job*>(data);
  job->result = build_context(job->assets, job->icons);
  return nullptr;
}

}  // namespace

// A missing icon is not an error. The context then keeps an empty icon_rgba and sizes of zero.
Result<AppContext> build_context(AssetTable assets, AssetTable icons) {
  AppContext context;
  context.assets = assets;
  if (find_asset(assets, "/index.html") == nullptr)
    return fail("the embedded user interface has no index.html");
  if (const Asset* icon = find_asset(icons, "/32x32.png")) {
    auto decoded = decode_icon(*icon, context);
    if (!decoded) return decoded.error();
  }
  return context;
}

AppContext build_context_on_own_thread(AssetTable assets, AssetTable icons) {
  // The Job lives in this frame. The thread gets its address, which stays valid because
  // pthread_join waits before the Job is read or destroyed.
  Job job{assets, icons, std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  bool created = false;
  // The attribute object is destroyed whether or not creation succeeded. The thread keeps the
  // stack size it was created with.
  if (pthread_attr_init(&attr) == 0) {
    created = pthread_attr_setstacksize(&attr, kContextStack) == 0 &&
              pthread_create(&thread, &attr, &build_job, &job) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!created) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(101);
  }
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  // Two failures land here: an empty result, meaning the thread never assigned one, or a result
  // holding an error.
  if (!job.result || !*job.result) {
    std::fprintf(stderr, "Failed to build the application context: %s\n",
                 job.result ? job.result->error().text.c_str() : "the thread ended early");
    std::exit(101);
  }
  return std::move(**job.result);
}

}  // namespace kestrova::shell::gtk
