// The texts the server composes and the strict reading of what pages send.
#include <gtest/gtest.h>

#include "server/live/messages.hpp"

namespace kestrova::server {
namespace {

// Pins the exact wire text the server builds for outgoing messages, and how strictly the two
// readers treat incoming text. Composed texts are compared as whole strings, so member order,
// spacing and number format are all part of the contract. check_draw_message only accepts a frame
// or rejects it with a fixed error text. read_incoming turns a frame into a record with a type and
// optional slide, width and height, and gives nothing at all when any part is doubtful.
TEST(MessagesTest, ComposedTexts) {
  EXPECT_EQ(kReloadMessage, R"({"type":"reload"})");
  EXPECT_EQ(navigate_message(0), R"({"type":"navigate","slide":0})");
  // The largest unsigned 64-bit value is written in full, so slide numbers go out as exact
  // integers.
  EXPECT_EQ(navigate_message(18446744073709551615ull),
            R"({"type":"navigate","slide":18446744073709551615})");
  // An outgoing message without a slide leaves the member out entirely rather than writing null.
  EXPECT_EQ(write_outgoing({"navigate", std::nullopt}), R"({"type":"navigate"})");
}

TEST(MessagesTest, CursorNumbersAreShortestWithoutExponent) {
  const struct {
    double x, y;
    const char* text;
  } cases[] = {
      {0.25, 1, R"({"type":"cursor","x":0.25,"y":1,"visible":true})"},
      {0.5, 0, R"({"type":"cursor","x":0.5,"y":0,"visible":true})"},
      {0.0000001, 0.1, R"({"type":"cursor","x":0.0000001,"y":0.1,"visible":true})"},
      {1.0 / 3.0, 2.5e-10,
       R"({"type":"cursor","x":0.3333333333333333,"y":0.00000000025,"visible":true})"},
      {-0.75, 12345678, R"({"type":"cursor","x":-0.75,"y":12345678,"visible":true})"},
  };
  // Each case expects the shortest digits that read back as the same double, written in plain
  // decimal. For example, 1.0/3.0 gives sixteen threes and 2.5e-10 becomes 0.00000000025. Whole
  // values such as 1 and 12345678 are written with no fractional part.
  for (const auto& c : cases) EXPECT_EQ(cursor_message(c.x, c.y, true), c.text);
  // A hidden cursor drops its coordinates, whatever they were.
  EXPECT_EQ(cursor_message(0.3, 0.7, false), R"({"type":"cursor","visible":false})");
}

TEST(MessagesTest, DrawMessageCheck) {
  const struct {
    const char* msg;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {R"({"type":"draw","action":"clear"})", nullptr},
      {R"(  {"type":"zoom","visible":false} )", nullptr},
      {R"({"type":"spotlight","x":0.5,"y":0.5,"radius":0.12,"visible":true})", nullptr},
      {R"({"type":"draw","action":"unknown-action"})", nullptr},
      {R"({"type":"cursor"})", "Invalid message type in broadcast_draw"},
      {R"({"type":"Draw"})", "Invalid message type in broadcast_draw"},
      {R"({"type":1})", "Invalid message type in broadcast_draw"},
      {R"({"action":"clear"})", "Invalid message type in broadcast_draw"},
      {R"([{"type":"draw"}])", "Invalid message type in broadcast_draw"},
      {R"("draw")", "Invalid message type in broadcast_draw"},
      {"{", "Invalid JSON in broadcast_draw"},
      {"", "Invalid JSON in broadcast_draw"},
      {R"({"type":"draw"} x)", "Invalid JSON in broadcast_draw"},
  };
  // Only the type is judged: any draw, zoom or spotlight object passes, even with an unknown
  // action. The type must be an exact-case string in a top-level object. Whitespace around the
  // object is allowed, but text after it makes the frame invalid JSON.
  for (const auto& c : cases) {
    auto r = check_draw_message(c.msg);
    // A null error marks a case that must pass. Otherwise the error text must match exactly, which
    // tells a parse failure apart from a wrong type.
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.msg;
    } else {
      ASSERT_FALSE(r) << c.msg;
      EXPECT_EQ(r.error().text, c.error) << c.msg;
    }
  }
}

TEST(MessagesTest, PageMessagesAreReadStrictly) {
  const struct {
    const char* frame;
    bool readable;
  } cases[] = {
      {R"({"type":"slideCount","count":10})", true},
      {R"({"type":"slideCount"})", true},
      {R"({"type":"viewport","width":3840,"height":2160})", true},
      {R"({"type":"viewport","width":4294967295,"height":0})", true},
      {R"({"type":"navigate","slide":null})", true},
      {R"({"type":"navigate","slide":2,"extra":[1,2]})", true},
      {R"({"type":"anything"})", true},
      {R"({"type":"navigate","slide":-1})", false},
      {R"({"type":"navigate","slide":1.5})", false},
      {R"({"type":"navigate","slide":2.0})", false},
      {R"({"type":"navigate","slide":1e2})", false},
      {R"({"type":"navigate","slide":"2"})", false},
      {R"({"type":"navigate","slide":true})", false},
      {R"({"type":"viewport","width":4294967296,"height":1})", false},
      // Only a repeated known key makes a frame unreadable; other members, repeated or nested,
      // are ignored whatever they hold.
      {R"({"type":"navigate","slide":205,"x":1,"x":2})", true},
      {R"({"type":"a","extra":{"k":1,"k":2},"extra":[{"slide":1,"slide":2}]})", true},
      {R"({"type":"a","extra":{"type":1,"type":2,"count":-1}})", true},
      {R"({"type":"slideCount","count":3,"count":4})", false},
      {R"({"type":"a","type":"b"})", false},
      {R"({"type":"navigate","slide":null,"slide":3})", false},
      {R"({"type":"navigate","slide":3,"slide":null})", false},
      {R"({"type":"viewport","width":1,"height":2,"width":1})", false},
      {R"({"type":"viewport","width":1,"height":2,"height":2})", false},
      {R"({"type":"navigate","sl\u0069de":1,"slide":1})", false},
      {R"({"type":"a","x":1,"x":2,"type":"b"})", false},
      {R"({"type":null})", false},
      {R"({"slide":1})", false},
      {R"([1])", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_incoming(c.frame).has_value(), c.readable) << c.frame;

  // Members may come in any order because fields are taken by name. A known field missing from the
  // frame stays empty.
  auto viewport = read_incoming(R"({"width":3840,"type":"viewport","height":2160})");
  ASSERT_TRUE(viewport);
  EXPECT_EQ(viewport->type, "viewport");
  EXPECT_EQ(viewport->width, 3840u);
  EXPECT_EQ(viewport->height, 2160u);
  EXPECT_FALSE(viewport->slide);
  // Duplicates of an unknown key do not stop the known fields from being read.
  auto repeated = read_incoming(R"({"type":"navigate","slide":205,"x":1,"x":2})");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->type, "navigate");
  EXPECT_EQ(repeated->slide, 205u);
  auto big = read_incoming(R"({"type":"navigate","slide":18446744073709551615})");
  ASSERT_TRUE(big);
  // slide reads the full 64-bit range, matching what navigate_message can write.
  EXPECT_EQ(big->slide, 18446744073709551615ull);
}

}  // namespace
}  // namespace kestrova::server
