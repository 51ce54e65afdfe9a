/*
 * Composes the texts the server sends to pages and reads the frames that pages send back, keeping
 * no state between calls. Navigate texts go through write_outgoing as a JSON object, while cursor
 * texts are concatenated by hand from plain_number. check_draw_message only parses and inspects
 * the type of a relayed drawing message, which is then sent unchanged. read_incoming parses with
 * is_known_member as the duplicate-key test, then fills each numeric field through read_field and
 * read_unsigned, bounding it by the maximum of the field's own type.
 */
#include "server/live/messages.hpp"

#include <limits>

#include <boost/json/value.hpp>

#include "util/json.hpp"

namespace kestrova::server {

namespace json = boost::json;

std::string write_outgoing(const WsOutgoing& message) {
  json::object o;
  o["type"] = message.type;
  // An empty optional leaves slide out, but slide 0 is still written because the optional holds a
  // value.
  if (message.slide) o["slide"] = *message.slide;
  return util::to_json(o);
}

std::string navigate_message(std::uint64_t slide) {
  return write_outgoing(WsOutgoing{"navigate", slide});
}

namespace {

// The shortest round-trip text of a double, without exponent and without a ".0" for whole values.
std::string plain_number(double value) {
  std::string text = util::format_double(value);
  // For example "3.0" becomes "3", while "0.25" and "1e-7" written plainly stay as they are.
  if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// A page message refuses a repeated key only among its known members; anything else it holds
// is ignored, repeated or not.
bool is_known_member(std::size_t depth, std::string_view key) {
  // Depth 1 limits the test to top-level members, so a nested object may repeat "type" without the
  // frame being refused.
  return depth == 1 &&
         (key == "type" || key == "slide" || key == "count" || key == "width" || key == "height");
}

// An unsigned integer token: a JSON integer without sign. Null counts as absent.
enum class Read { absent, ok, bad };
Read read_unsigned(const json::object& object, std::string_view key, std::uint64_t max,
                   std::uint64_t& out) {
  const json::value* v = object.if_contains(key);
  // A null value is treated like a missing key, so the field stays empty rather than failing.
  if (v == nullptr || v->is_null()) return Read::absent;
  if (v->is_uint64()) {
    out = v->get_uint64();
  } else if (v->is_int64() && v->get_int64() >= 0) {
    out = static_cast<std::uint64_t>(v->get_int64());
  } else {
    return Read::bad;
  }
  // A value above the bound is bad, not clamped: a width of 4294967296 fails against the uint32
  // maximum.
  return out <= max ? Read::ok : Read::bad;
}

template <class T>
bool read_field(const json::object& object, std::string_view key, std::optional<T>& field) {
  std::uint64_t n = 0;
  switch (read_unsigned(object, key, std::numeric_limits<T>::max(), n)) {
    case Read::absent:
      return true;
    case Read::ok:
      // The cast cannot change n, because read_unsigned has already checked n against T's maximum.
      field = static_cast<T>(n);
      return true;
    case Read::bad:
      break;
  }
  // Returning false makes read_incoming refuse the whole frame.
  return false;
}

}  // namespace

std::string cursor_message(double x, double y, bool visible) {
  // When hidden, x and y are ignored and this exact literal is returned.
  if (!visible) return R"({"type":"cursor","visible":false})";
  return R"({"type":"cursor","x":)" + plain_number(x) + R"(,"y":)" + plain_number(y) +
         R"(,"visible":true})";
}

Result<> check_draw_message(std::string_view msg) {
  auto value = util::parse_json(msg);
  if (!value) return fail("Invalid JSON in broadcast_draw");
  const json::object* object = value->if_object();
  const json::value* type = object ? object->if_contains("type") : nullptr;
  const json::string* name = type ? type->if_string() : nullptr;
  // A non-object top level, a missing or non-string type, and any other type name all end here.
  if (name == nullptr || (*name != "draw" && *name != "zoom" && *name != "spotlight")) {
    return fail("Invalid message type in broadcast_draw");
  }
  return {};
}

std::optional<WsIncoming> read_incoming(std::string_view frame) {
  auto value = util::parse_json(frame, &is_known_member);
  if (!value) return std::nullopt;
  const json::object* object = value->if_object();
  if (object == nullptr) return std::nullopt;
  const json::value* type = object->if_contains("type");
  if (type == nullptr || !type->is_string()) return std::nullopt;
  WsIncoming in;
  in.type = std::string(type->get_string());
  // Evaluation stops at the first bad field, and any bad field rejects the frame whatever its
  // type.
  if (!read_field(*object, "slide", in.slide) || !read_field(*object, "count", in.count) ||
      !read_field(*object, "width", in.width) || !read_field(*object, "height", in.height)) {
    return std::nullopt;
  }
  // The type is not checked against known names here; apply_page_message ignores unknown ones.
  return in;
}

}  // namespace kestrova::server
