#pragma once
// Standard Base64 (the "+" and "/" alphabet) with "=" padding. The decoder is strict: the text's
// length must be a multiple of four, padding only where the length calls for it, no white space or
// other characters, and the spare bits of the last symbol zero, so every byte string has exactly
// one accepted text.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::util {

std::string encode_base64(std::string_view bytes);

// The same text written to `out`, which has room for base64_encoded_size(bytes.size())
// characters: lets a caller encode straight into the buffer that carries the text on.
void encode_base64_to(std::string_view bytes, char* out);
std::size_t base64_encoded_size(std::size_t byte_count);

// The bytes, or a description of the first fault ("invalid symbol ' ' (byte 32) at offset 4").
Result<std::string> decode_base64(std::string_view text);

// How many bytes the text decodes to if it decodes at all, from its length and its trailing "="
// alone: lets a caller refuse an oversized text before decoding it.
std::size_t base64_decoded_size(std::string_view text);

}  // namespace kestrova::util
