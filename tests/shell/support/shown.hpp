#pragma once
// What a web view shows on screen, as GTK draws it (the frames the compositor produced), read
// pixel by pixel, and the colours the window tests look for in it.
#include <webkit2/webkit2.h>

#include <string>

namespace kestrova::shell::testing {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// Alike within what scaling and colour conversion change.
bool near(const Rgb& a, const Rgb& b);
std::string text(const Rgb& c);  // "rgb(R, G, B)"

class Shown {
 public:
  explicit Shown(WebKitWebView* view);
  ~Shown();
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at the view's point (-255 in every channel outside the view).
  Rgb at(int x, int y) const;
  void save(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace kestrova::shell::testing
