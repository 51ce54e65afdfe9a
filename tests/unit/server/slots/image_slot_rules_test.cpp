/*
 * Unit tests for the image-slot rules: whether uploaded bytes carry the signature of their claimed
 * extension, which slot ids and extensions are accepted, how a text part is decoded by its
 * charset, and how asset paths and JSON texts are written. Most checks are table-driven. A list of
 * cases is run through one function, each result is compared with the expected value, and a
 * failure prints the case that caused it.
 */
#include "server/slots/rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::server {
namespace {

using namespace std::string_literals;

// The table shows that extensions are matched case-sensitively ("PNG" is refused). It also shows
// that a short prefix of a signature can be enough: four PNG bytes pass, three fail. SVG needs a
// lower-case "<svg", which may follow an XML declaration or blank characters, but not a comment, a
// doctype or other leading bytes.
TEST(ValidateImageBytes, FollowsTheSignatureOfEachExtension) {
  struct Case {
    std::string data;
    std::string extension;
    bool valid;
  };
  const std::string png = "\x89PNG\r\n\x1a\n"s;
  // Literals with embedded NUL bytes carry the s suffix so std::string keeps every byte. Without
  // it, the first WEBP case would end after "RIFF".
  const Case cases[] = {
      {png, "png", true},
      {"\x89PNG"s, "png", true},
      {"\x89PN"s, "png", false},
      {png, "jpg", false},
      {"\xFF\xD8\xFF"s, "jpg", true},
      {"\xFF\xD8\xFF\xE0"s, "jpeg", true},
      {"\xFF\xD8"s, "jpg", false},
      {"GIF87a", "gif", true},
      {"GIF89a...", "gif", true},
      {"GIF88a", "gif", false},
      {"GIF89", "gif", false},
      {"RIFF\0\0\0\0WEBP"s, "webp", true},
      {"RIFFxxxxWEBPVP8 ", "webp", true},
      {"RIFFxxxxWEB", "webp", false},
      {"RIFXxxxxWEBP", "webp", false},
      {png, "bmp", false},
      {png, "PNG", false},
      {"", "svg", false},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", "svg", true},
      {"<?xml version=\"1.0\"?><svg/>", "svg", true},
      {"\n\n  \t<svg>", "svg", true},
      {"\xC2\xA0\xE2\x80\x83\xE3\x80\x80<svg>"s, "svg", true},  // U+00A0, U+2003, U+3000
      {"<SVG>", "svg", false},
      {"<!-- drawn by hand --><svg>", "svg", false},
      {"<!DOCTYPE svg><svg>", "svg", false},
      {"\xEF\xBB\xBF<svg>"s, "svg", false},  // a byte-order mark is not white space
      {"\xE2\x80\x8B<svg>"s, "svg", false},  // U+200B is not white space either
      {"\xFF <svg>"s, "svg", false},
  };
  for (const Case& c : cases) {
    // Only the extension and the first 40 bytes of data are printed, enough to identify a failing
    // case.
    EXPECT_EQ(validate_image_bytes(c.data, c.extension), c.valid)
        << c.extension << " " << c.data.substr(0, 40);
  }
  // Only the first 256 bytes are looked at.
  const auto blanks = [](std::size_t n, std::string_view rest) {
    // Builds n spaces followed by rest, which places the start of the SVG tag at a chosen offset.
    return std::string(n, ' ').append(rest);
  };
  // 252 spaces plus "<svg" is exactly 256 bytes, so the whole opening tag lies inside the window.
  EXPECT_TRUE(validate_image_bytes(blanks(252, "<svg"), "svg"));
  // With 253 spaces, the 256-byte window ends after "<sv", so the tag is not seen.
  EXPECT_FALSE(validate_image_bytes(blanks(253, "<svg>"), "svg"));
  // With 300 spaces, the window holds nothing but blanks.
  EXPECT_FALSE(validate_image_bytes(blanks(300, "<svg>"), "svg"));
  // U+3000 cut by the 256-byte end is invalid, not white space.
  EXPECT_FALSE(validate_image_bytes(blanks(254, "\xE3\x80\x80<svg>"), "svg"));
}

// Accepted slot ids use ASCII letters, digits, '-' and '_' and are 1 to 64 characters long. A dot,
// a slash, a space, a non-ASCII byte or a NUL makes the id invalid. Only the six lower-case
// extensions count as image extensions.
TEST(SlotRules, SlotIdsAndExtensions) {
  EXPECT_TRUE(is_valid_slot_id("hero"));
  EXPECT_TRUE(is_valid_slot_id("A-z_09"));
  EXPECT_TRUE(is_valid_slot_id(std::string(64, 'a')));
  // "hero\0"s keeps its trailing NUL, giving a five-byte id that must be refused.
  for (const std::string& id : {std::string(65, 'a'), ""s, "he ro"s, " hero"s, "a.b"s, ".."s,
                                "a/b"s, "caf\xC3\xA9"s, "hero\0"s}) {
    EXPECT_FALSE(is_valid_slot_id(id)) << id;
  }
  for (const char* ext : {"png", "jpg", "jpeg", "gif", "webp", "svg"}) {
    EXPECT_TRUE(is_image_extension(ext));
  }
  for (const char* ext : {"PNG", "bmp", "", "tmp", "svgz"}) EXPECT_FALSE(is_image_extension(ext));

  struct Case {
    std::string name;
    std::optional<std::string> extension;
  };
  // upload_extension lower-cases whatever follows the last dot. A name with no dot, or whose only
  // dot is its first character, gives nullopt, while a trailing dot gives an empty string. An
  // unsupported extension such as "bmp" is still returned, so refusing it is left to
  // is_image_extension.
  const Case names[] = {{"Photo.PNG", "png"},    {"shot.jpeg", "jpeg"},  {"a.b.GiF", "gif"},
                        {"image", std::nullopt}, {".png", std::nullopt}, {"photo.", ""},
                        {"..png", "png"},        {"photo.bmp", "bmp"}};
  for (const Case& c : names) EXPECT_EQ(upload_extension(c.name), c.extension) << c.name;

  // The split happens at the last dot, so "hero.png.tmp" keeps "hero.png" as its stem. ".." stays
  // whole as a stem.
  EXPECT_EQ(split_file_name("hero.png.tmp").stem, "hero.png");
  EXPECT_EQ(split_file_name("hero").extension, std::nullopt);
  EXPECT_EQ(split_file_name("..").stem, "..");
}

// A byte-order mark overrides the declared charset, and the charset value may be quoted and in any
// case. A "no-such-charset" value leaves ASCII text unchanged, and windows-1252 bytes come out the
// same as with no charset. An odd trailing byte in UTF-16 becomes U+FFFD.
TEST(SlotRules, DecodesTextPartsByTheirCharset) {
  struct Case {
    std::string bytes;
    std::optional<std::string> content_type;
    std::string text;
  };
  // The iso-2022-kr case expects the whole text to be replaced by a single U+FFFD, not one per
  // byte.
  const Case cases[] = {
      {"hero", std::nullopt, "hero"},
      {"\xEF\xBB\xBFhero"s, std::nullopt, "hero"},
      {"h\0e\0r\0o\0"s, "text/plain; charset=utf-16le", "hero"},
      {"\0h\0e\0r\0o"s, "text/plain; charset=\"UTF-16BE\"", "hero"},
      {"\xFF\xFEh\0i\0"s, "text/plain; charset=utf-8", "hi"},  // the mark wins
      {"hero", "text/plain; charset=no-such-charset", "hero"},
      {"hero", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"caf\xE9"s, "text/plain; charset=windows-1252", "caf\xEF\xBF\xBD"},
      {"caf\xE9"s, std::nullopt, "caf\xEF\xBF\xBD"},
      {"h\0i"s, "text/plain; charset=utf-16le", "h\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_part_text(c.bytes, c.content_type), c.text) << c.bytes;
  }
}

TEST(SlotRules, WritesPathsAndJsonTexts) {
  // Spaces are kept as they are, while '%', '#' and '?' are percent-encoded: "50%#1?" becomes
  // "50%25%231%3F".
  EXPECT_EQ(image_path("hero", "png"), "/slides/assets/hero.png");
  EXPECT_EQ(image_path("team photo", "png"), "/slides/assets/team photo.png");
  EXPECT_EQ(image_path("50%#1?", "svg"), "/slides/assets/50%25%231%3F.svg");

  // An empty map gives "{}". Keys come out in byte order, so "Z" sorts before "a", and quotes and
  // backslashes are escaped in both keys and values.
  EXPECT_EQ(manifest_json({}), "{}");
  EXPECT_EQ(manifest_json({{"b", "/slides/assets/b.png"},
                           {"a", "/slides/assets/a.svg"},
                           {"Z", "/slides/assets/Z.gif"},
                           {"q\"\\", "/slides/assets/q\"\\.gif"}}),
            R"({"Z":"/slides/assets/Z.gif","a":"/slides/assets/a.svg","b":"/slides/assets/b.png",)"
            R"("q\"\\":"/slides/assets/q\"\\.gif"})");
  EXPECT_EQ(upload_answer_json("/slides/assets/hero.png"), R"({"path":"/slides/assets/hero.png"})");
  // The keys of the broadcast message appear in alphabetical order: path, slot, type.
  EXPECT_EQ(image_updated_message("/slides/assets/hero.png", "hero"),
            R"({"path":"/slides/assets/hero.png","slot":"hero","type":"image_updated"})");
}

}  // namespace
}  // namespace kestrova::server
