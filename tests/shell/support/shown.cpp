/*
 * Snapshots a web view by having GTK draw it into a Cairo image surface the size of its
 * allocation, then reads single pixels from that surface or writes it out as PNG until the object
 * is destroyed. near and text compare and print the colours that at returns.
 */
#include "shown.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kestrova::shell::testing {

bool near(const Rgb& a, const Rgb& b) {
  // Each channel on its own may differ by 12: (100, 100, 100) and (112, 88, 100) are near, (113,
  // 100, 100) is not.
  constexpr int tolerance = 12;
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string text(const Rgb& c) {
  return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ")";
}

Shown::Shown(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  width_ = gtk_widget_get_allocated_width(widget);
  height_ = gtk_widget_get_allocated_height(widget);
  // Drawing happens once, here; later changes in the view are not seen by at or save, so a test
  // takes a new Shown to look again.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  cairo_t* cr = cairo_create(surface_);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

Shown::~Shown() {
  cairo_surface_destroy(surface_);
}

Rgb Shown::at(int x, int y) const {
  // -255 lies more than 12 below any real channel (0..255), so an outside point is never near a
  // colour that the page shows.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {-255, -255, -255};
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::uint32_t pixel = 0;
  // RGB24 keeps each pixel as one native-endian 32-bit word with red in bits 16..23; memcpy reads
  // it without assuming alignment, and stride, not width * 4, steps between rows.
  std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
  return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
          static_cast<int>(pixel & 0xff)};
}

void Shown::save(const std::string& path) const {
  cairo_surface_write_to_png(surface_, path.c_str());
}

}  // namespace kestrova::shell::testing
