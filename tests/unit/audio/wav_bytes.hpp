#pragma once
// WAV files written by hand for the tests of what the storage reads from a recording's header.
#include <cstdint>
#include <string>

namespace kestrova::audio::testing {

// `value` as `width` little-endian bytes.
std::string little_endian(std::uint64_t value, int width);

// A chunk with the size as given (which may lie) and the body padded to an even length.
std::string wav_chunk(const std::string& id, const std::string& body, std::uint64_t size);

// The header of a WAV file as the panel's encoder writes it, with the "data" chunk's size as
// given and `before` (other chunks) between the format and the data; the data is not included.
std::string wav_header(std::uint64_t tag, std::uint64_t channels, std::uint64_t rate,
                       std::uint64_t bits, std::uint64_t data_size, const std::string& before = "");

// A whole file: `ms` of 8-bit mono silence at `rate` Hz.
std::string silent_wav(std::uint64_t rate, std::uint64_t ms);

}  // namespace kestrova::audio::testing
