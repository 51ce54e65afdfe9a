#include "server/live/messages.hpp"

#include <array>
#include <limits>

#include <boost/json/basic_parser_impl.hpp>

#include <boost/json/value.hpp>

#include "util/json.hpp"

namespace kestrova::server {

namespace json = boost::json;

std::string write_outgoing(const WsOutgoing& message) {
  json::object o;
  o["type"] = message.type;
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
  if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// What a page sends is read in one pass over the JSON text, looking only at the five members of
// `WsIncoming`: the strict reader of stored files refuses every repeated key, while a page
// message refuses only a repeated known key and ignores everything else it holds.
enum Member : std::size_t {
  type_member,
  slide_member,
  count_member,
  width_member,
  height_member,
  other_member
};

Member member_of(std::string_view key) {
  if (key == "type") return type_member;
  if (key == "slide") return slide_member;
  if (key == "count") return count_member;
  if (key == "width") return width_member;
  if (key == "height") return height_member;
  return other_member;
}

// One known member as it occurred in the frame.
struct Seen {
  enum Kind { absent, null, text, unsigned_number, other };
  Kind kind = absent;  // absent: the key did not occur
  std::string string;
  std::uint64_t number = 0;
};

class PageMessageHandler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  std::array<Seen, other_member> members;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code& ec) {
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    return open(ec);
  }
  bool on_object_end(std::size_t, json::error_code&) {
    --depth_;
    return true;
  }
  bool on_array_begin(json::error_code& ec) { return open(ec); }
  bool on_array_end(std::size_t, json::error_code&) {
    --depth_;
    return true;
  }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    if (depth_ == 1) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
    if (depth_ != 1) return true;
    key_.append(s.data(), s.size());
    current_ = member_of(key_);
    key_.clear();
    if (current_ != other_member && members[current_].kind != Seen::absent) {
      ec = json::make_error_code(json::error::syntax);  // a known key twice: unreadable
      return false;
    }
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    if (depth_ == 1 && current_ == type_member) text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code& ec) {
    if (depth_ == 1 && current_ == type_member) {
      text_.append(s.data(), s.size());
      members[type_member].string = std::move(text_);
      text_.clear();
    }
    return value(Seen::text, 0, ec);
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t i, json::string_view, json::error_code& ec) {
    if (i < 0) return value(Seen::other, 0, ec);
    return value(Seen::unsigned_number, static_cast<std::uint64_t>(i), ec);
  }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code& ec) {
    return value(Seen::unsigned_number, u, ec);
  }
  // A fraction or an exponent, even of a whole value.
  bool on_double(double, json::string_view, json::error_code& ec) {
    return value(Seen::other, 0, ec);
  }
  bool on_bool(bool, json::error_code& ec) { return value(Seen::other, 0, ec); }
  bool on_null(json::error_code& ec) { return value(Seen::null, 0, ec); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // A nested container: only its place among the members matters, not what it holds.
  bool open(json::error_code& ec) {
    if (!value(Seen::other, 0, ec)) return false;
    ++depth_;
    return true;
  }

  // A value at the top level (not an object: unreadable), as a member, or nested deeper.
  bool value(Seen::Kind kind, std::uint64_t number, json::error_code& ec) {
    if (depth_ == 0) {
      ec = json::make_error_code(json::error::syntax);
      return false;
    }
    if (depth_ == 1 && current_ != other_member) {
      members[current_].kind = kind;
      members[current_].number = number;
    }
    return true;
  }

  std::size_t depth_ = 0;
  Member current_ = other_member;
  std::string key_;
  std::string text_;
};

bool only_whitespace(std::string_view rest) {
  return rest.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// A number member: absent (or null), or an unsigned integer up to the field's maximum.
template <class T>
bool read_field(const Seen& seen, std::optional<T>& field) {
  switch (seen.kind) {
    case Seen::absent:
    case Seen::null:
      return true;
    case Seen::unsigned_number:
      if (seen.number > std::numeric_limits<T>::max()) return false;
      field = static_cast<T>(seen.number);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string cursor_message(double x, double y, bool visible) {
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
  if (name == nullptr || (*name != "draw" && *name != "zoom" && *name != "spotlight")) {
    return fail("Invalid message type in broadcast_draw");
  }
  return {};
}

std::optional<WsIncoming> read_incoming(std::string_view frame) {
  json::basic_parser<PageMessageHandler> parser(json::parse_options{});
  json::error_code ec;
  const std::size_t used = parser.write_some(false, frame.data(), frame.size(), ec);
  if (ec || !only_whitespace(frame.substr(used))) return std::nullopt;
  const auto& members = parser.handler().members;
  if (members[type_member].kind != Seen::text) return std::nullopt;
  WsIncoming in;
  in.type = members[type_member].string;
  if (!read_field(members[slide_member], in.slide) ||
      !read_field(members[count_member], in.count) ||
      !read_field(members[width_member], in.width) ||
      !read_field(members[height_member], in.height)) {
    return std::nullopt;
  }
  return in;
}

}  // namespace kestrova::server
