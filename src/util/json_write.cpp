/*
 * Writes boost::json values into one string, compact or indented, in one recursive walk that keeps
 * object members in their stored order. Doubles go through format_double wherever they appear, so
 * the writers and describe_json print the same number text. Everything else is left to boost's
 * serializer.
 */
#include <boost/json/serialize.hpp>

#include <charconv>
#include <cmath>

#include "util/json.hpp"

namespace kestrova::util {

namespace json = boost::json;

namespace {

// Doubles skip boost's serializer so they get format_double's form; strings are escaped and quoted
// by it.
void write_scalar(std::string& out, const json::value& v) {
  switch (v.kind()) {
    case json::kind::double_:
      out += format_double(v.get_double());
      break;
    case json::kind::string:
      out += json::serialize(v.get_string());
      break;
    default:
      out += json::serialize(v);
      break;
  }
}

// With indent 0 no white space is written at all. With indent 2, {"a":[1]} becomes "{", then "a":
// [ indented 2, 1 indented 4, "]" indented 2 and "}" at column 1.
void write(std::string& out, const json::value& v, int indent, int depth) {
  const bool pretty = indent > 0;
  auto newline = [&](int level) {
    if (!pretty) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(level * indent), ' ');
  };
  if (v.is_object()) {
    const auto& object = v.get_object();
    // Empty containers stay on one line even in pretty output, with no line break inside.
    if (object.empty()) {
      out += "{}";
      return;
    }
    out.push_back('{');
    bool first = true;
    for (const auto& member : object) {
      if (!first) out.push_back(',');
      first = false;
      newline(depth + 1);
      out += json::serialize(member.key());
      out += pretty ? ": " : ":";
      write(out, member.value(), indent, depth + 1);
    }
    newline(depth);
    out.push_back('}');
  } else if (v.is_array()) {
    const auto& array = v.get_array();
    if (array.empty()) {
      out += "[]";
      return;
    }
    out.push_back('[');
    bool first = true;
    for (const auto& item : array) {
      if (!first) out.push_back(',');
      first = false;
      newline(depth + 1);
      write(out, item, indent, depth + 1);
    }
    newline(depth);
    out.push_back(']');
  } else {
    write_scalar(out, v);
  }
}

}  // namespace

std::string to_json(const json::value& value) {
  std::string out;
  write(out, value, 0, 0);
  return out;
}

std::string to_pretty_json(const json::value& value) {
  std::string out;
  write(out, value, 2, 0);
  return out;
}

std::string format_double(double value) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(value)) return "null";
  // Enough for any finite double in fixed form: the largest has 309 integer digits, the smallest
  // subnormal needs about 325 fractional digits.
  char buffer[400];
  // Shortest round-trip digits; fixed notation keeps exponents out of the text.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc{}) return "null";
  std::string text(buffer, end);
  // Whole values get a point so they still read as floating point: 3 becomes "3.0".
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string describe_json(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return "null";
    case json::kind::bool_:
      return std::string("boolean `") + (value.get_bool() ? "true" : "false") + "`";
    case json::kind::int64:
      return "integer `" + std::to_string(value.get_int64()) + "`";
    case json::kind::uint64:
      return "integer `" + std::to_string(value.get_uint64()) + "`";
    case json::kind::double_:
      return "floating point `" + format_double(value.get_double()) + "`";
    case json::kind::string:
      return "string " + json::serialize(value.get_string());
    case json::kind::array:
      return "sequence";
    case json::kind::object:
      return "map";
  }
  return "value";
}

Error invalid_json_type(const json::value& found, std::string_view expected) {
  return fail("invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

Result<std::string> read_string_field(const boost::json::value& value) {
  if (!value.is_string()) return invalid_json_type(value, "a string");
  return std::string(value.get_string());
}

Result<std::uint64_t> read_u64_field(const boost::json::value& value) {
  // boost stores a non-negative integer that fits int64 as int64 and only larger ones as uint64,
  // so both kinds are taken. -1 gives "invalid value: integer `-1`, expected u64"; 1.0 gives an
  // invalid type.
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64()) {
    if (value.get_int64() < 0)
      return fail("invalid value: " + describe_json(value) + ", expected u64");
    return static_cast<std::uint64_t>(value.get_int64());
  }
  return invalid_json_type(value, "u64");
}

}  // namespace kestrova::util
