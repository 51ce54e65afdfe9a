#pragma once
// Decoding of one command's arguments from the call's JSON object, by key. Each accessor either
// returns the decoded value or the rejection text "invalid args `KEY` for command `NAME`: REASON".
// Members that no accessor reads are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "util/result.hpp"

namespace kestrova::ipc {

class Args {
 public:
  Args(const boost::json::object& object, std::string_view command)
      : object_(object), command_(command) {}

  Result<std::string> text(std::string_view key) const;
  // Unsigned machine word and unsigned 64-bit: a JSON integer token without sign.
  Result<std::uint64_t> unsigned_int(std::string_view key) const;
  Result<std::uint16_t> port(std::string_view key) const;
  // Absent or null: no value.
  Result<std::optional<std::uint16_t>> optional_port(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;

  std::string_view command() const { return command_; }
  // The whole call, for arguments with a nested shape (the shell's plugin options).
  const boost::json::object& object() const { return object_; }

 private:
  const boost::json::value* find(std::string_view key) const;
  Error missing(std::string_view key) const;
  Error invalid(std::string_view key, std::string reason) const;
  Error wrong_type(std::string_view key, const boost::json::value& found,
                   std::string_view expected) const;
  Result<std::uint64_t> unsigned_up_to(std::string_view key, std::uint64_t max,
                                       std::string_view expected) const;

  const boost::json::object& object_;
  std::string command_;
};

}  // namespace kestrova::ipc
