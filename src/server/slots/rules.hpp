#pragma once
// The rules of image slots that need no file system: slot ids, image extensions, the content
// signatures of the image formats, the image paths under which stored images are served, and the
// JSON texts of the two routes and of the "image_updated" message.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::server {

// Stored images are served by the static route from the deck's "assets" folder.
inline constexpr std::string_view kImagePathPrefix = "/slides/assets/";

// 1 to 64 ASCII letters, digits, "-" and "_".
bool is_valid_slot_id(std::string_view id);

// One of png, jpg, jpeg, gif, webp and svg, compared exactly.
bool is_image_extension(std::string_view extension);

// A file name split at its last dot: "a.b.png" is "a.b" and "png"; a name without a dot, a name
// whose only dot is its first character (".png") and ".." have no extension and are all stem.
struct FileNameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};
FileNameParts split_file_name(std::string_view name);

// The extension of an uploaded file's name, lower-cased; nothing when the name has none or is not
// UTF-8 text.
std::optional<std::string> upload_extension(std::string_view file_name);

// Whether the bytes begin with the signature of the format that the (lower-case) extension names.
bool validate_image_bytes(std::string_view data, std::string_view extension);

// A text part's bytes as UTF-8 text: a leading byte-order mark is removed (and chooses UTF-8 or
// UTF-16), otherwise the charset parameter of the part's content type chooses the encoding, UTF-8
// when it names none or one that is not known. Invalid sequences become U+FFFD.
std::string decode_part_text(std::string_view bytes,
                             const std::optional<std::string>& content_type);

// "/slides/assets/" + stem + "." + extension, with "%", "#" and "?" percent-encoded so that the
// path names the file (and not a query or a fragment) when a page requests it.
std::string image_path(std::string_view stem, std::string_view extension);

// The manifest: stems to image paths, compact JSON, keys in ascending byte order.
std::string manifest_json(const std::map<std::string, std::string>& images);

// {"path":P}
std::string upload_answer_json(std::string_view path);

// {"path":P,"slot":I,"type":"image_updated"}
std::string image_updated_message(std::string_view path, std::string_view slot);

}  // namespace kestrova::server
