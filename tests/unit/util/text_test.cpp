// Character-level helpers: UTF-8 decoding and encoding, Unicode white space trimming, ASCII case
// folding.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace kestrova::util {
namespace {

using namespace std::string_literals;

TEST(DecodeUtf8At, ReadsOneWellFormedSequence) {
  const struct {
    std::string bytes;
    char32_t value;      // when well-formed
    std::size_t length;  // 0: ill-formed
  } cases[] = {
      {"A", U'A', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC3\xA9xyz", 0xE9, 2},  // only the first character
      {"\0x"s, 0, 1},
      {"", 0, 0},
      {"\x80", 0, 0},              // a continuation byte first
      {"\xC0\xA0", 0, 0},          // overlong space
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE2\x82", 0, 0},  // cut short
      {"\xE2\x82x", 0, 0},
      {"\xC3\xC3", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto point = decode_utf8_at(c.bytes);
    EXPECT_EQ(point.has_value(), c.length != 0);
    if (point) {
      EXPECT_EQ(point->value, c.value);
      EXPECT_EQ(point->length, c.length);
    }
  }
}

TEST(AppendUtf8, WritesTheShortestFormAtEveryLengthBoundary) {
  const struct {
    char32_t value;
    std::string bytes;
  } cases[] = {
      {0, "\0"s},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_utf8(out, c.value);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<unsigned>(c.value);
    const auto back = decode_utf8_at(c.bytes);
    ASSERT_TRUE(back) << std::hex << static_cast<unsigned>(c.value);
    EXPECT_EQ(back->value, c.value);
    EXPECT_EQ(back->length, c.bytes.size());
  }
}

TEST(UnicodeSpace, IsTheWhiteSpaceProperty) {
  for (const char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005,
                           0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Neighbours of the ranges, and the characters often taken for spaces that are none.
  for (const char32_t c :
       {0x00,   0x08,   0x0E,   0x1C,   0x1F,   0x21,   0x84,   0x86,   0x9F,   0xA1,   0x167F,
        0x180E, 0x1FFF, 0x200B, 0x200C, 0x2027, 0x202A, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0x10020}) {
    EXPECT_FALSE(is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(TrimUnicodeSpace, StopsAtTheFirstNonSpaceOrIllFormedCharacter) {
  const struct {
    std::string text;
    std::string both;     // trim_unicode_space
    std::string leading;  // trim_leading_unicode_space
  } cases[] = {
      {"", "", ""},
      {" \t\r\n\v\f", "", ""},
      {"x", "x", "x"},
      {"  a b  ", "a b", "a b  "},
      {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8\xC2\x85", "x", "x\xE2\x80\xA8\xC2\x85"},
      {"\xE1\x9A\x80x\xE2\x80\x8A", "x", "x\xE2\x80\x8A"},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
       "\xE2\x80\x8Bx\xE2\x80\x8B"},  // ZERO WIDTH SPACE is none
      {" \xC3\xA9 ", "\xC3\xA9", "\xC3\xA9 "},
      {"\xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80 "},
      // Bytes that are not UTF-8 are no white space, even where they spell one.
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
      {"\xE0\x80\xA0x\xE0\x82\xA0", "\xE0\x80\xA0x\xE0\x82\xA0", "\xE0\x80\xA0x\xE0\x82\xA0"},
      {" \x80 ", "\x80", "\x80 "},
      {" \xFF", "\xFF", "\xFF"},
      {"x\xE3\x80", "x\xE3\x80", "x\xE3\x80"},              // U+3000 cut short at the end
      {"x\x80\xE3\x80\x80", "x\x80", "x\x80\xE3\x80\x80"},  // a stray byte before the space
      {"x\xE3\x80\x80\x80", "x\xE3\x80\x80\x80", "x\xE3\x80\x80\x80"},  // one byte too many
      {"\x80\x80\x80 ", "\x80\x80\x80", "\x80\x80\x80 "},
      {"\xA0", "\xA0", "\xA0"},  // the last byte of U+00A0 alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(trim_unicode_space(c.text), c.both);
    EXPECT_EQ(trim_leading_unicode_space(c.text), c.leading);
  }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  // The characters just outside the letter ranges ("@[`{") and bytes outside ASCII stay as they
  // are: no locale and no bit trick changes them.
  EXPECT_EQ(ascii_lower("AZaz09@[`{ \xC3\x80\xC3\xA0\xC4\xB0"),
            "azaz09@[`{ \xC3\x80\xC3\xA0\xC4\xB0");
  EXPECT_EQ(ascii_lower(""), "");
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(is_ascii_letter(c), upper || lower) << i;
    EXPECT_EQ(ascii_lower(c), upper ? static_cast<char>(i + 32) : c) << i;
    EXPECT_EQ(ascii_upper(c), lower ? static_cast<char>(i - 32) : c) << i;
  }
}

TEST(AsciiCase, ComparesWithoutCase) {
  const struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Content-Type", "content-type", true},
      {"LOCALHOST", "localhost", true},
      {"localhost", "LocalHost", true},
      {"a", "ab", false},
      {"ab", "a", false},
      {"[", "{", false},  // 0x5B and 0x7B differ only in the case bit
      {"@", "`", false},
      {"^", "~", false},
      {"\xC3\x80", "\xC3\xA0", false},  // U+00C0 and U+00E0: no folding outside ASCII
      {"a\0b"s, "A\0B"s, true},
      {"a\0b"s, "a\0c"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
    EXPECT_EQ(equals_ascii_nocase(c.a, c.b), c.equal);
    EXPECT_EQ(equals_ascii_nocase(c.b, c.a), c.equal);
  }

  const struct {
    std::string text, prefix;
    bool starts;
  } prefixes[] = {
      {"HTTPS://example.org", "https://", true},
      {"https://", "https://", true},
      {"http://", "https://", false},
      {"file:", "FILE:", true},
      {"x", "", true},
      {"", "x", false},
      {"fil", "file:", false},
      {"{ile:", "[ile:", false},
  };
  for (const auto& c : prefixes) {
    EXPECT_EQ(starts_with_ascii_nocase(c.text, c.prefix), c.starts) << c.text << " " << c.prefix;
  }
}

}  // namespace
}  // namespace kestrova::util
