#pragma once
// Errors are values: a fallible operation returns Result<T>, whose error carries the text shown to
// the user, built where the failure happened.
#include <string>
#include <utility>

#include <boost/assert/source_location.hpp>
#include <boost/system/result.hpp>

namespace kestrova {

// Built only through fail(), so that a result of a text-like value is never mistaken for an error.
struct Error {
  struct Tag {};
  Error() = default;
  Error(Tag, std::string t) : text(std::move(t)) {}
  std::string text;
};

// Reached only when code reads the value of a failed result: a bug, not a user-facing failure.
[[noreturn]] void throw_exception_from_error(Error const& e, boost::source_location const& loc);

template <class T = void>
using Result = boost::system::result<T, Error>;

inline Error fail(std::string text) {
  return Error(Error::Tag{}, std::move(text));
}

}  // namespace kestrova
