/*
 * When value() is read from a failed Result, boost::system::result finds this through Error's
 * namespace and throws std::logic_error with the caller's file, line and the error text.
 */
#include "util/result.hpp"

#include <stdexcept>

namespace kestrova {

void throw_exception_from_error(Error const& e, boost::source_location const& loc) {
  throw std::logic_error(std::string("unchecked error result at ") + loc.file_name() + ":" +
                         std::to_string(loc.line()) + ": " + e.text);
}

}  // namespace kestrova
