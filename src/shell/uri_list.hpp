#pragma once
// Files dragged onto a window arrive as a text/uri-list: one URI a line, lines ending in CRLF,
// comment lines starting with "#".
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::shell {

// The local paths of the list's "file:" URIs, in order: "file:///home/a%20b.html" gives
// "/home/a b.html"; the host may be empty or "localhost". Other URIs (other schemes, other hosts,
// a malformed or NUL escape, a relative path) name no local file and are left out.
std::vector<std::string> paths_from_uri_list(std::string_view text);

// One "file:" URI's local path; empty when the URI names no local file.
std::string path_from_file_uri(std::string_view uri);

}  // namespace kestrova::shell
