/*
 * Builds the text shown when the main page is lost, and the start-page address that carries it as
 * a percent-encoded notice parameter.
 */
#include "shell/lost_page.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include <filesystem>

#include "shell/navigation_policy.hpp"

namespace kestrova::shell {

std::string lost_page_line(PageLoss loss, const std::optional<std::string>& deck_path) {
  if (loss == PageLoss::ended) return "The presenter view stopped unexpectedly.";
  const std::string name =
      deck_path ? std::filesystem::path(*deck_path).filename().string() : std::string();
  // A deck path of /decks/talk.html gives talk.html; no path, or one ending in a separator, gives
  // this line.
  if (name.empty()) return "The presenter view stopped responding.";
  return "The deck \"" + name + "\" stopped responding, so its presentation was stopped.";
}

std::string home_page_with_notice(std::string_view line) {
  return app_start_page() + "?notice=" + boost::urls::encode(line, boost::urls::unreserved_chars);
}

}  // namespace kestrova::shell
