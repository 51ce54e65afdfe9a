#pragma once
// Writes whole JSON lines to standard output from any thread, one at a time.
#include <mutex>

#include <boost/json/value.hpp>

namespace kestrova::harness {

class LineWriter {
 public:
  void write(const boost::json::value& line);

 private:
  std::mutex mutex_;
};

}  // namespace kestrova::harness
