/*
 * Turns text/uri-list text into local file paths. paths_from_uri_list splits the text on LF, trims
 * each line, and skips blank and "#" lines. It passes each remaining line to path_from_file_uri,
 * which drops the scheme, query, fragment and an empty or localhost host, then percent-decodes. A
 * URI that yields an empty path is dropped.
 */
#include "shell/uri_list.hpp"

#include <optional>

#include "util/ascii.hpp"
#include "util/hex.hpp"

namespace kestrova::shell {

namespace {

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A '%' needs two more characters: "a%4" rejects the whole URI, while "%41" decodes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = util::hex_digit_value(text[i + 1]);
    const int low = util::hex_digit_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // An escape that decodes to NUL rejects the URI, so no returned path holds an embedded NUL.
    if (byte == '\0') return std::nullopt;
    out.push_back(byte);
    // Skips the two hex digits just used; "a%20b" gives "a b".
    i += 2;
  }
  return out;
}

std::string_view trim(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Only the right side drops '\r', which removes the CR of a CRLF line end.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

}  // namespace

std::string path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file:";
  if (!util::starts_with_ascii_nocase(uri, kScheme)) return {};
  std::string_view rest = uri.substr(kScheme.size());
  // Query and fragment are not part of a file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !util::equals_ascii_nocase(host, "localhost")) return {};
    rest.remove_prefix(slash);
  }
  // The path must be absolute whether or not a host came before it: "file:/x" gives "/x", while
  // "file:rel/x" gives nothing.
  if (!rest.starts_with('/')) return {};
  auto path = percent_decode(rest);
  return path ? *path : std::string();
}

std::vector<std::string> paths_from_uri_list(std::string_view text) {
  std::vector<std::string> paths;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // The last line needs no trailing newline to be read.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    std::string path = path_from_file_uri(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace kestrova::shell
