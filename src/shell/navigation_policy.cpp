/*
 * Decides by prefix matching, ignoring ASCII case, which addresses the main window's frames may
 * load and show. The two origins are built once in function-local statics, so the views they
 * return stay valid for the whole run. is_app_page compares against app_origin, and the three
 * main_window_* checks combine it with the web-scheme list and the app-scheme test.
 */
#include "shell/navigation_policy.hpp"

#include <array>

#include "config/settings.hpp"
#include "util/ascii.hpp"

namespace kestrova::shell {

std::string_view scheme_origin() {
  static const std::string origin = [] {
    std::string text(config::app_scheme);
    text += "://localhost";
    return text;
  }();
  return origin;
}

std::string_view app_origin() {
  if constexpr (config::use_dev_server) {
    static const std::string origin = [] {
      std::string text = "http://localhost:";
      text += std::to_string(config::dev_server_port);
      return text;
    }();
    return origin;
  }
  return scheme_origin();
}

std::string app_start_page() {
  std::string page(app_origin());
  page += '/';
  return page;
}

bool is_app_page(std::string_view uri) {
  const std::string_view origin = app_origin();
  if (!util::starts_with_ascii_nocase(uri, origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  // Only nothing, '/', '?' or '#' may follow the origin, so an address that merely begins with the
  // origin's text (the origin followed by more host or port characters) is refused.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

namespace {

bool has_app_scheme(std::string_view uri) {
  const auto colon = uri.find(':');
  // The first colon must sit exactly at the scheme's length, so a longer scheme that begins with
  // the app scheme's letters is not taken for it.
  return colon == config::app_scheme.size() &&
         util::starts_with_ascii_nocase(uri, config::app_scheme);
}

}  // namespace

bool main_window_may_load(std::string_view uri) {
  static constexpr std::array<std::string_view, 5> kWebSchemes = {
      "http:", "https:", "about:", "data:", "blob:"};
  for (std::string_view scheme : kWebSchemes) {
    if (util::starts_with_ascii_nocase(uri, scheme)) return true;
  }
  return has_app_scheme(uri);
}

bool main_window_may_show(std::string_view uri) {
  return is_app_page(uri);
}

bool main_window_frame_may_show(std::string_view uri) {
  // The app scheme, which main_window_may_load accepts, is taken out here, and so are pages of the
  // development server's http origin when that is app_origin.
  return main_window_may_load(uri) && !has_app_scheme(uri) && !is_app_page(uri);
}

}  // namespace kestrova::shell
