/*
 * Serves files from the deck's folder. percent_decode turns a request path into text.
 * read_static_file joins that text to the base folder and resolves both paths through links with
 * std::filesystem::canonical. It refuses a target outside the base through is_within, then reads
 * the file and labels it with mime_from_extension. Every failure becomes a plain-text
 * StaticAnswer.
 */
#include "server/http/static_files.hpp"

#include <utility>

#include "util/files.hpp"
#include "util/hex.hpp"
#include "util/utf8.hpp"

namespace kestrova::server {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

namespace {

StaticAnswer error(http::status status, std::string text) {
  return StaticAnswer{status, std::move(text), "text/plain; charset=utf-8"};
}

}  // namespace

std::string_view mime_from_extension(std::optional<std::string_view> extension) {
  // The lookup is exact and case-sensitive: "png" gives image/png, while "PNG" falls through to
  // application/octet-stream.
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"js", "application/javascript; charset=utf-8"},
      {"mjs", "application/javascript; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"pdf", "application/pdf"},
  };
  if (extension) {
    for (const auto& [ext, type] : table) {
      if (ext == *extension) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" is an escape only when two more characters follow it; a "%4" at the end is copied as
    // it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = util::hex_digit_value(text[i + 1]);
      const int lo = util::hex_digit_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // Example: "%2F" gives hi 2 and lo 15, which is byte 47, "/"; so "a%20b" decodes to "a b".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  // Bytes are decoded first and checked afterwards. "%C3%A9" forms valid two-byte UTF-8 and
  // passes, while "%FF" alone fails and gives nothing.
  if (!util::is_valid_utf8(out)) return std::nullopt;
  return out;
}

bool is_within(const fs::path& inner, const fs::path& folder) {
  // Walks both paths component by component, and fails if inner runs out first. Example: folder
  // "/d/deck" and inner "/d/deck2/a" differ at "deck2", so inner is refused, though a
  // string-prefix test would admit it. An inner path equal to the folder passes.
  auto a = inner.begin();
  for (auto b = folder.begin(); b != folder.end(); ++b, ++a) {
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

StaticAnswer read_static_file(const fs::path& base, std::string_view path) {
  // The system would see only the text before a NUL: such a name is no file of ours.
  if (path.find('\0') != std::string_view::npos)
    return error(http::status::not_found, "File not found");
  // An absolute `path` replaces the base folder; the containment check below refuses it.
  const fs::path joined = base / fs::path(std::string(path));
  std::error_code ec;
  // canonical fails when nothing exists at the joined path. A missing file is therefore a 404
  // before the base folder is even resolved.
  const fs::path target = fs::canonical(joined, ec);
  if (ec) return error(http::status::not_found, "File not found");
  const fs::path folder = fs::canonical(base, ec);
  if (ec) return error(http::status::internal_server_error, "Base dir error");
  // Both sides are resolved, so "..", absolute paths and links that lead outside are judged by
  // where they actually end up.
  if (!is_within(target, folder)) return error(http::status::forbidden, "Access denied");
  auto bytes = util::read_file(target);
  if (!bytes) return error(http::status::not_found, "File not found");
  std::optional<std::string_view> extension;
  // extension() includes the dot: "slide.png" gives ".png", which is passed on as "png". A name
  // without an extension leaves the optional empty, which gives octet-stream.
  const std::string ext = target.extension().string();
  if (!ext.empty()) extension = std::string_view(ext).substr(1);
  return StaticAnswer{http::status::ok, std::move(*bytes),
                      std::string(mime_from_extension(extension))};
}

}  // namespace kestrova::server
