/*
 * Looks up embedded assets by exact path with a linear scan, maps a request path to an asset
 * through a fixed order of candidates that ends at the index page, and picks a content type from
 * the file name's last extension. resolve_asset builds each candidate and hands it to find_asset,
 * while content_type_for works on the path alone.
 */
#include "shell/asset_table.hpp"

#include <array>
#include <string>
#include <utility>

namespace kestrova::shell {

const Asset* find_asset(AssetTable table, std::string_view path) {
  for (const Asset& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

const Asset* resolve_asset(AssetTable table, std::string_view request_path) {
  static constexpr std::string_view kIndex = "/index.html";
  if (request_path.empty() || request_path == "/") return find_asset(table, kIndex);
  std::string path(request_path);
  // Table paths start with '/', so a path without one still matches: "about" becomes "/about".
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  // For example, "/docs" tries "/docs", then "/docs.html", then "/docs/index.html"; if all three
  // miss, the index page is served.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const Asset* hit = find_asset(table, candidate)) return hit;
  }
  return find_asset(table, kIndex);
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  const auto slash = path.rfind('/');
  // Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension and gets
  // the octet-stream type.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension keeps its dot and is compared case-sensitively: "app.min.js" gives ".js", while
  // "LOGO.PNG" falls through to octet-stream.
  const std::string_view ext = name.substr(dot);
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace kestrova::shell
