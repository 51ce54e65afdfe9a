/*
 * Pure text tests on an address, a Content-Type value and a page body, plus the name a downloaded
 * copy is saved under. None of them touches the network or the disk.
 */
#include "library/download_rules.hpp"

#include <algorithm>

#include "util/ascii.hpp"

namespace kestrova::library {

namespace {

bool is_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte must be a tab or visible ASCII (32 to 126), and an empty value passes.
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

constexpr std::string_view kGeneratorMark = R"(<meta name="generator" content="kestrova)";

}  // namespace

bool has_web_scheme(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

bool is_html_response(const std::string* content_type, std::string_view url) {
  // A value with any other byte counts as missing, and a missing or empty type lets the response
  // through. Only a readable type without "text/html" falls back on the address's extension.
  if (content_type != nullptr && !is_header_text(*content_type)) content_type = nullptr;
  if (content_type == nullptr || content_type->empty()) return true;
  if (util::ascii_lower(*content_type).find("text/html") != std::string::npos) return true;
  return url.ends_with(".html") || url.ends_with(".htm");
}

bool has_generator_mark(std::string_view text) {
  // The text is lower-cased as Unicode does it. Outside ASCII only the Kelvin sign (U+212A) has a
  // lower case that can be part of the mark: "k".
  constexpr std::string_view kelvin = "\xE2\x84\xAA";
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The full compare runs only where the byte matches the sign's first UTF-8 byte, and after
    // writing 'k' the loop skips the sign's other two bytes.
    if (text[i] == kelvin[0] && text.compare(i, kelvin.size(), kelvin) == 0) {
      folded += 'k';
      i += kelvin.size() - 1;
    } else {
      folded += util::ascii_lower(text[i]);
    }
  }
  return folded.find(kGeneratorMark) != std::string::npos;
}

std::string downloaded_file_name(std::string_view url) {
  std::string_view name = url;
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
    name = name.substr(slash + 1);
  if (const auto query = name.find('?'); query != std::string_view::npos)
    name = name.substr(0, query);
  if (name.empty() || name.find('.') == std::string_view::npos) return "presentation.html";
  return std::string(name);
}

}  // namespace kestrova::library
