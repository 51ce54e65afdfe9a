#pragma once
// The files beside the deck, served by "/slides/{*path}": the requested path may never lead out of
// the deck's folder, whatever it contains ("..", an absolute path, symbolic links).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/status.hpp>

namespace kestrova::server {

// The content type for a file extension (without the dot), compared exactly; anything else, or no
// extension, is "application/octet-stream".
std::string_view mime_from_extension(std::optional<std::string_view> extension);

// Percent-decodes a request path segment; an escape that is not "%" and two hexadecimal digits is
// kept as it is. Nothing when the result is not valid UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

struct StaticAnswer {
  boost::beast::http::status status;
  std::string body;          // the file's bytes, or the error text
  std::string content_type;  // of the file, or of the plain-text error
};

// Resolves the (decoded) `path` inside `base` and reads the file. Errors: 404 "File not found"
// (nothing there, a NUL byte in the path, a folder, unreadable), 500 "Base dir error", 403 "Access
// denied" (the resolved file lies outside the resolved base folder, compared component by
// component). Blocking: run it on the blocking pool.
StaticAnswer read_static_file(const std::filesystem::path& base, std::string_view path);

// True when `inner` is `folder` or lies below it; both must be canonical.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& folder);

}  // namespace kestrova::server
