/*
 * Compresses a whole byte string into the gzip format with zlib in a single deflate call.
 */
#include "support/gzip.hpp"

#include <zlib.h>

namespace kestrova::test {

std::string gzip(std::string_view data) {
  z_stream stream{};
  // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of the zlib wrapper.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so one Z_FINISH call has room for all the output; it is then cut
  // to total_out.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace kestrova::test
