/*
 * Builds the pages served from the open deck. One is the deck with the presenter script placed
 * before its last closing body tag; the other is one slide set into a built-in template. The
 * template is cut into four pieces around its markers once, on first use, and each page is then
 * those pieces joined with the given parts.
 */
#include "server/deck/pages.hpp"

#include <array>
#include <stdexcept>
#include <utility>

#include "server/pages/embedded_pages.hpp"
#include "util/ascii.hpp"

namespace kestrova::server {

namespace {

// Position of the last "</body>", letters compared without case, bytes otherwise exactly.
std::size_t find_last_body_close(std::string_view html) {
  constexpr std::string_view tag = "</body>";
  if (html.size() < tag.size()) return std::string_view::npos;
  // Scans backwards from the last position where the tag still fits. The test p-- > 0 checks
  // before decrementing, so position 0 is tried and the loop cannot wrap around.
  for (std::size_t p = html.size() - tag.size() + 1; p-- > 0;) {
    if (util::equals_ascii_nocase(html.substr(p, tag.size()), tag)) return p;
  }
  return std::string_view::npos;
}

// The single-slide template cut at its three markers into four literal pieces.
struct SlideTemplate {
  std::array<std::string_view, 4> pieces;
};

SlideTemplate split_template() {
  // A missing template becomes empty text and so fails the marker check below.
  const std::string_view text = embedded_page("single-slide.html").value_or("");
  constexpr std::array<std::string_view, 3> markers = {"{{font_links}}", "{{styles}}", "{{slide}}"};
  SlideTemplate t;
  std::size_t from = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // Each marker is searched for after the previous one, so a template whose markers are out of
    // order also throws.
    const std::size_t at = text.find(markers[i], from);
    // The template is part of the program: a broken one is a bug of the build, not of the input.
    if (at == std::string_view::npos)
      throw std::logic_error("single-slide template lacks a marker");
    t.pieces[i] = text.substr(from, at - from);
    from = at + markers[i].size();
  }
  t.pieces[3] = text.substr(from);
  return t;
}

}  // namespace

std::string inject_presenter_script(std::string_view html, std::string_view script) {
  std::string block;
  block.reserve(script.size() + 20);
  block += "<script>\n";
  block += script;
  block += "\n</script>";
  std::string page;
  page.reserve(html.size() + block.size() + 2);
  const std::size_t p = find_last_body_close(html);
  if (p == std::string_view::npos) {
    page += html;
    page += '\n';
    page += block;
    return page;
  }
  page += html.substr(0, p);
  page += '\n';
  page += block;
  page += '\n';
  page += html.substr(p);
  return page;
}

std::string single_slide_page(std::string_view font_links, std::string_view styles,
                              std::string_view slide_html) {
  // A function-local static is built once, safely across threads. If split_template throws, it
  // stays unbuilt and the next call tries again.
  static const SlideTemplate t = split_template();
  std::string page;
  page.reserve(t.pieces[0].size() + font_links.size() + t.pieces[1].size() + styles.size() +
               t.pieces[2].size() + slide_html.size() + t.pieces[3].size());
  page += t.pieces[0];
  page += font_links;
  page += t.pieces[1];
  page += styles;
  page += t.pieces[2];
  page += slide_html;
  page += t.pieces[3];
  return page;
}

std::string_view presenter_script() {
  return embedded_page("presenter.js").value_or("");
}

std::string_view audience_page() {
  return embedded_page("audience.html").value_or("");
}

}  // namespace kestrova::server
