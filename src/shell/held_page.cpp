/*
 * Matches case-insensitively. about:srcdoc on its own, or followed by ? or #, is allowed.
 * about:srcdocx falls through and is refused as an about: address.
 */
#include "shell/held_page.hpp"

#include "util/ascii.hpp"

namespace kestrova::shell {

bool held_window_refuses_at_start(std::string_view uri) {
  constexpr std::string_view srcdoc = "about:srcdoc";
  if (util::starts_with_ascii_nocase(uri, srcdoc)) {
    const std::string_view rest = uri.substr(srcdoc.size());
    if (rest.empty() || rest.front() == '?' || rest.front() == '#') return false;
  }
  return util::starts_with_ascii_nocase(uri, "about:") ||
         util::starts_with_ascii_nocase(uri, "javascript:");
}

}  // namespace kestrova::shell
