/*
 * Implements the argument accessors. Each one looks up its key in the call's object, checks the
 * JSON kind, and on any problem builds a rejection naming the key and the command. Missing keys,
 * wrong kinds and out-of-range values all go through invalid(), so every message carries the same
 * prefix. The integer accessors share one range check, given a maximum and the type name shown to
 * the caller.
 */
#include "ipc/args.hpp"

#include <limits>

#include "util/json.hpp"

namespace kestrova::ipc {

namespace json = boost::json;

const json::value* Args::find(std::string_view key) const {
  return object_.if_contains(key);
}

Error Args::invalid(std::string_view key, std::string reason) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

Error Args::missing(std::string_view key) const {
  // The reason repeats the command and key, so a missing key reads like "invalid args `x` for
  // command `c`: command c missing required key x".
  return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

Error Args::wrong_type(std::string_view key, const json::value& found,
                       std::string_view expected) const {
  return invalid(
      key, "invalid type: " + util::describe_json(found) + ", expected " + std::string(expected));
}

Result<std::string> Args::text(std::string_view key) const {
  const json::value* v = find(key);
  if (v == nullptr) return missing(key);
  if (!v->is_string()) return wrong_type(key, *v, "a string");
  return std::string(v->get_string());
}

Result<std::uint64_t> Args::unsigned_up_to(std::string_view key, std::uint64_t max,
                                           std::string_view expected) const {
  const json::value* v = find(key);
  if (v == nullptr) return missing(key);
  // The reader keeps integer tokens as integers; anything written with a fraction or an exponent
  // (2.0, 1e2) arrives as a double and is refused whatever its value.
  std::uint64_t n = 0;
  if (v->is_uint64()) {
    n = v->get_uint64();
  } else if (v->is_int64()) {
    // A negative integer is the right kind but out of range, so it gets an invalid-value reason
    // instead of an invalid-type one.
    if (v->get_int64() < 0) {
      return invalid(
          key, "invalid value: " + util::describe_json(*v) + ", expected " + std::string(expected));
    }
    n = static_cast<std::uint64_t>(v->get_int64());
  } else {
    return wrong_type(key, *v, expected);
  }
  // Example: a port of 70000 arrives as an integer of either kind, exceeds 65535 and is refused;
  // 65535 passes and is narrowed by port().
  if (n > max) {
    return invalid(
        key, "invalid value: " + util::describe_json(*v) + ", expected " + std::string(expected));
  }
  return n;
}

Result<std::uint64_t> Args::unsigned_int(std::string_view key) const {
  return unsigned_up_to(key, std::numeric_limits<std::uint64_t>::max(), "u64");
}

Result<std::uint16_t> Args::port(std::string_view key) const {
  auto n = unsigned_up_to(key, std::numeric_limits<std::uint16_t>::max(), "u16");
  if (!n) return n.error();
  return static_cast<std::uint16_t>(*n);
}

Result<std::optional<std::uint16_t>> Args::optional_port(std::string_view key) const {
  const json::value* v = find(key);
  // Null counts as absent. Any other value must pass the full port check, so a string here is
  // rejected rather than ignored.
  if (v == nullptr || v->is_null()) return std::optional<std::uint16_t>{};
  auto n = port(key);
  if (!n) return n.error();
  return std::optional<std::uint16_t>{*n};
}

Result<double> Args::number(std::string_view key) const {
  const json::value* v = find(key);
  if (v == nullptr) return missing(key);
  // Integers of either kind are converted to double, so very large 64-bit values may round to the
  // nearest representable double.
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return wrong_type(key, *v, "f64");
}

Result<bool> Args::boolean(std::string_view key) const {
  const json::value* v = find(key);
  if (v == nullptr) return missing(key);
  if (!v->is_bool()) return wrong_type(key, *v, "a boolean");
  return v->get_bool();
}

}  // namespace kestrova::ipc
