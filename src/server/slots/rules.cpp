/*
 * Holds the pure rules of image slots. Text parts are decoded to UTF-8 by choosing among UTF-8,
 * UTF-16 and an ASCII-only decoder. Uploads are checked against an extension list and each
 * format's leading bytes. Image paths are percent-encoded, and the JSON texts are built by
 * concatenation, using Boost.JSON only to quote strings.
 */
#include "server/slots/rules.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <boost/json/serialize.hpp>
#include <boost/json/string_view.hpp>

#include "server/slots/multipart.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace kestrova::server {

namespace {

constexpr std::array<std::string_view, 6> kImageExtensions = {"png", "jpg",  "jpeg",
                                                              "gif", "webp", "svg"};
constexpr char32_t kReplacement = 0xFFFD;

// The first 256 bytes, read as UTF-8 (a sequence cut at the end counts as invalid), must start
// with "<svg" or "<?xml" once leading white space is skipped.
bool looks_like_svg(std::string_view data) {
  const std::string_view head =
      util::trim_leading_unicode_space(data.substr(0, std::min<std::size_t>(data.size(), 256)));
  return head.starts_with("<svg") || head.starts_with("<?xml");
}

// Each byte of an ill-formed sequence becomes one U+FFFD.
std::string decode_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    // A valid sequence is copied unchanged, byte for byte; only ill-formed bytes are replaced. A
    // lone "\xC3" at the end becomes one U+FFFD.
    if (const auto point = util::decode_utf8_at(bytes)) {
      out.append(bytes.substr(0, point->length));
      bytes.remove_prefix(point->length);
    } else {
      util::append_utf8(out, kReplacement);
      bytes.remove_prefix(1);
    }
  }
  return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (char32_t{a} << 8) | b : (char32_t{b} << 8) | a;
  };
  std::size_t i = 0;
  // Reads two bytes per unit and stops when fewer than two remain, so a trailing odd byte is never
  // read as half a unit.
  while (i + 1 < bytes.size()) {
    const char32_t first = unit(i);
    i += 2;
    // A high surrogate pairs only with a following low one; for example 0xD83D then 0xDE00 give
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < bytes.size()) {
      const char32_t second = unit(i);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        util::append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
        continue;
      }
    }
    // An unpaired surrogate of either kind becomes U+FFFD. After a high surrogate, the unit that
    // failed to pair is left to be decoded on the next pass.
    util::append_utf8(out, (first >= 0xD800 && first <= 0xDFFF) ? kReplacement : first);
  }
  // One odd byte left over adds a single U+FFFD.
  if (i < bytes.size()) util::append_utf8(out, kReplacement);
  return out;
}

// The legacy single- and multi-byte encodings decode ASCII bytes to themselves and every other
// byte to text outside ASCII. Only ASCII text can be a slot id, so the bytes outside ASCII are
// kept only as U+FFFD here.
std::string decode_ascii_compatible(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      util::append_utf8(out, kReplacement);
    }
  }
  return out;
}

enum class Encoding { utf8, utf16le, utf16be, replacement, ascii_compatible };

// Encoding labels as browsers know them. Every label not named here but known to them decodes
// ASCII as ASCII and is treated as `ascii_compatible`; an unknown label means UTF-8, which for a
// slot id comes to the same.
Encoding encoding_for_label(std::string_view label) {
  // Only ASCII white space is trimmed, and the result is lower-cased, so " UTF-16LE " finds
  // "utf-16le".
  while (!label.empty() && std::string_view(" \t\n\f\r").find(label.front()) != label.npos) {
    label.remove_prefix(1);
  }
  while (!label.empty() && std::string_view(" \t\n\f\r").find(label.back()) != label.npos) {
    label.remove_suffix(1);
  }
  const std::string name = util::ascii_lower(label);
  static constexpr std::array<std::string_view, 7> kUtf16le = {
      "csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"};
  static constexpr std::array<std::string_view, 2> kUtf16be = {"unicodefffe", "utf-16be"};
  static constexpr std::array<std::string_view, 6> kReplacementLabels = {
      "csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"};
  const auto in = [&](const auto& list) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  if (in(kUtf16le)) return Encoding::utf16le;
  if (in(kUtf16be)) return Encoding::utf16be;
  // These labels decode any non-empty input to a single U+FFFD (see decode_part_text).
  if (in(kReplacementLabels)) return Encoding::replacement;
  if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") return Encoding::utf8;
  return Encoding::ascii_compatible;
}

void append_path_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      // "%" is escaped as well, so a literal "%23" in a stem stays three characters and is not
      // read back as "#". For example, "a#1" becomes "a%231".
      case '%':
        out += "%25";
        break;
      case '#':
        out += "%23";
        break;
      case '?':
        out += "%3F";
        break;
      default:
        out += c;
    }
  }
}

std::string json_string(std::string_view text) {
  // Serializing a JSON string value yields the text quoted and escaped, ready to splice into the
  // hand-built objects below.
  return boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}

}  // namespace

bool is_valid_slot_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  // Explicit ranges admit ASCII letters and digits only, independent of the C locale.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

bool is_image_extension(std::string_view extension) {
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) !=
         kImageExtensions.end();
}

FileNameParts split_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // Without the ".." case, rfind would split it into stem "." and an empty extension. A name
  // ending in a dot, such as "a.", still yields an empty extension, which no image extension
  // matches.
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::optional<std::string> upload_extension(std::string_view file_name) {
  if (!util::is_valid_utf8(file_name)) return std::nullopt;
  const auto parts = split_file_name(file_name);
  if (!parts.extension) return std::nullopt;
  // Lower-casing lets "Photo.JPG" give "jpg", which is_image_extension's exact comparison then
  // accepts.
  return util::ascii_lower(*parts.extension);
}

bool validate_image_bytes(std::string_view data, std::string_view extension) {
  if (extension == "png") return data.starts_with("\x89PNG");
  if (extension == "jpg" || extension == "jpeg") return data.starts_with("\xFF\xD8\xFF");
  if (extension == "gif") return data.starts_with("GIF87a") || data.starts_with("GIF89a");
  if (extension == "webp") {
    // The size test keeps the offset 8 within the data before substr, and ensures the second
    // 4-byte slice is complete.
    return data.size() >= 12 && data.substr(0, 4) == "RIFF" && data.substr(8, 4) == "WEBP";
  }
  if (extension == "svg") return looks_like_svg(data);
  // Any extension outside the six known ones fails.
  return false;
}

std::string decode_part_text(std::string_view bytes,
                             const std::optional<std::string>& content_type) {
  // A byte-order mark wins over any charset parameter and is stripped before decoding.
  if (bytes.starts_with("\xEF\xBB\xBF")) return decode_utf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
  std::optional<std::string> charset;
  if (content_type) charset = media_type_parameter(*content_type, "charset");
  switch (charset ? encoding_for_label(*charset) : Encoding::utf8) {
    case Encoding::utf8:
      return decode_utf8(bytes);
    case Encoding::utf16le:
      return decode_utf16(bytes, false);
    case Encoding::utf16be:
      return decode_utf16(bytes, true);
    case Encoding::replacement:
      return bytes.empty() ? std::string() : "\xEF\xBF\xBD";
    case Encoding::ascii_compatible:
      return decode_ascii_compatible(bytes);
  }
  // Unreachable for the five enumerators; it keeps every path of the function returning a value.
  return decode_utf8(bytes);
}

std::string image_path(std::string_view stem, std::string_view extension) {
  std::string path(kImagePathPrefix);
  append_path_text(path, stem);
  path += '.';
  append_path_text(path, extension);
  return path;
}

std::string manifest_json(const std::map<std::string, std::string>& images) {
  std::string out = "{";
  for (const auto& [stem, path] : images) {
    // "{" alone has size 1, so a comma is added before every pair but the first. std::map yields
    // keys in ascending order.
    if (out.size() > 1) out += ',';
    out += json_string(stem);
    out += ':';
    out += json_string(path);
  }
  out += '}';
  return out;
}

std::string upload_answer_json(std::string_view path) {
  return "{\"path\":" + json_string(path) + "}";
}

std::string image_updated_message(std::string_view path, std::string_view slot) {
  // Keys are written in a fixed order: path, slot, type.
  return "{\"path\":" + json_string(path) + ",\"slot\":" + json_string(slot) +
         ",\"type\":\"image_updated\"}";
}

}  // namespace kestrova::server
