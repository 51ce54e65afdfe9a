#pragma once
// The pages built from the open deck: the deck with the presenter script injected, one slide alone
// as a static page, and the content type of a file beside the deck. Pure functions.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::server {

// The deck with "\n<script>\n" SCRIPT "\n</script>\n" inserted before its last "</body>" (ASCII
// letters compared without case), or "\n<script>\n" SCRIPT "\n</script>" appended when it has none.
std::string inject_presenter_script(std::string_view html, std::string_view script);

// One slide as a page of its own: the deck's font links and styles, an override that shows the
// slide still and hides the deck's chrome, and the slide's HTML (template:
// pages/single-slide.html). The page is served below "/slide/" but stands for the deck page at the
// root, so its base address is "/": relative references in the links, styles and slide reach the
// deck's files as they do from the deck page. The thumbnails that show it take no pointer input and
// run no script, so no link of the page is ever followed; a "url(#id)" reference stays in the page.
std::string single_slide_page(std::string_view font_links, std::string_view styles,
                              std::string_view slide_html);

// The embedded presenter script and audience wrapper page (empty when not built in).
std::string_view presenter_script();
std::string_view audience_page();

}  // namespace kestrova::server
