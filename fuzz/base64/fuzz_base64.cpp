// The strict Base64 decoder on arbitrary bytes: nothing crashes, a text it accepts is the one text
// its bytes encode to (so no padding, white space or spare bit slips through), its size is known
// from the text alone, and any bytes survive an encoding and decoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/base64.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  using kestrova::util::base64_decoded_size;
  using kestrova::util::decode_base64;
  using kestrova::util::encode_base64;

  if (auto decoded = decode_base64(input)) {
    check(encode_base64(*decoded) == input);
    check(decoded->size() == base64_decoded_size(input));
  } else {
    check(!decoded.error().text.empty());
  }

  const std::string encoded = encode_base64(input);
  check(encoded.size() == (size + 2) / 3 * 4);
  check(base64_decoded_size(encoded) == size);
  auto round_trip = decode_base64(encoded);
  check(round_trip && *round_trip == input);
  return 0;
}
