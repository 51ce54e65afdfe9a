#pragma once
// The strict JSON reader and the exact writers shared by stored files and command answers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::util {

// Parses one JSON document. Duplicate keys in an object are errors. The error text describes the
// fault and its place ("duplicate key `a` at line 1 column 12").
Result<boost::json::value> parse_json(std::string_view text);

// As parse_json, but a repeated key is an error only where `unique(depth, key)` holds (depth 1:
// the members of the top-level object); elsewhere its first occurrence is kept.
using UniqueKeyRule = bool (*)(std::size_t depth, std::string_view key);
Result<boost::json::value> parse_json(std::string_view text, UniqueKeyRule unique);

// Compact JSON: no white space; object members in their stored order.
std::string to_json(const boost::json::value& value);

// Pretty JSON: two-space indentation, ": " after keys, no line break at the end.
std::string to_pretty_json(const boost::json::value& value);

// A double in its shortest round-trip form, never with an exponent ("1.0", "0.25", "-3.5").
std::string format_double(double value);

// A short description of a JSON value for error texts ("string \"x\"", "integer `-1`",
// "floating point `1.5`", "boolean `true`", "null", "map", "sequence").
std::string describe_json(const boost::json::value& value);

// The reading error for a value of the wrong type: "invalid type: string \"x\", expected a map".
Error invalid_json_type(const boost::json::value& found, std::string_view expected);

// Fields of stored records: a string, and an unsigned 64-bit integer (a negative integer is an
// "invalid value", any other kind an "invalid type").
Result<std::string> read_string_field(const boost::json::value& value);
Result<std::uint64_t> read_u64_field(const boost::json::value& value);

}  // namespace kestrova::util
