#pragma once
// The user interface's files as built into the program: a fixed table from path to bytes, most of
// them Brotli-compressed (the build's generator stores a file as is when compressing saves little,
// as for fonts). Paths start with "/": "/index.html", "/assets/index-1a2b3c.js".
#include <cstddef>
#include <span>
#include <string_view>

namespace kestrova::shell {

struct Asset {
  std::string_view path;
  const unsigned char* data = nullptr;
  std::size_t size = 0;           // stored bytes
  std::size_t original_size = 0;  // bytes once decompressed
  bool brotli = false;            // false: stored as is
};

using AssetTable = std::span<const Asset>;

// The asset served for a request path (without query or fragment), the first hit winning: an empty
// path or "/" means "index.html"; otherwise the path itself, then with ".html" appended, then with
// "/index.html" appended; otherwise "index.html". Null only when the table has no "/index.html".
const Asset* resolve_asset(AssetTable table, std::string_view request_path);

// The exact entry for a path, or null.
const Asset* find_asset(AssetTable table, std::string_view path);

// The content type by the file's extension ("text/html", "text/javascript", "text/css",
// "font/woff2", "image/svg+xml", ...); "application/octet-stream" for anything unknown.
std::string_view content_type_for(std::string_view path);

}  // namespace kestrova::shell
