#pragma once
// The update manifest ("latest.json"):
//   {"version": "1.0.0", "notes": "...", "pub_date": "2026-03-01T09:30:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../kestrova-1.0.0.gz",
//                                   "signature": Base64 of the minisign signature file}}}
// The file at `url` is the gzip-compressed executable; the signature is over that file.
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::updater {

inline constexpr std::string_view kPlatform = "linux-x86_64";

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // the signature file's text, decoded from Base64
};

// The release for the platform; a manifest without it, or with a missing field, is an error.
Result<Release> parse_manifest(std::string_view text, std::string_view platform);

// The manifest naming one release for the platform, pretty-printed.
std::string manifest_json(const Release& release, std::string_view platform);

}  // namespace kestrova::updater
