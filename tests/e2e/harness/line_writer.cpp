/*
 * Each line is serialized outside the lock, then written and flushed under it, so lines from
 * concurrent threads never interleave.
 */
#include "line_writer.hpp"

#include <cstdio>
#include <string>

#include "util/json.hpp"

namespace kestrova::harness {

void LineWriter::write(const boost::json::value& line) {
  std::string text = util::to_json(line);
  text += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace kestrova::harness
