/*
 * Builds WAV bytes for the tests. little_endian encodes integers, and wav_chunk frames a body
 * under a stated size that need not match it. wav_header combines them into the RIFF, format and
 * data headers, and silent_wav adds the samples.
 */
#include "wav_bytes.hpp"

namespace kestrova::audio::testing {

std::string little_endian(std::uint64_t value, int width) {
  std::string out;
  // Byte i holds bits 8i to 8i+7, so width 4 turns 0x12345678 into 78 56 34 12. Bits above width*8
  // are dropped.
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string wav_chunk(const std::string& id, const std::string& body, std::uint64_t size) {
  // The size is written as given, while a 15-byte body still gets one zero pad byte.
  return id + little_endian(size, 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string wav_header(std::uint64_t tag, std::uint64_t channels, std::uint64_t rate,
                       std::uint64_t bits, std::uint64_t data_size, const std::string& before) {
  const std::uint64_t block = channels * bits / 8;
  const std::string format = little_endian(tag, 2) + little_endian(channels, 2) +
                             little_endian(rate, 4) + little_endian(rate * block, 4) +
                             little_endian(block, 2) + little_endian(bits, 2);
  const std::string body =
      "WAVE" + wav_chunk("fmt ", format, 16) + before + "data" + little_endian(data_size, 4);
  // 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte data header but not `before`. 36 +
  // 0xFFFFFFFF keeps only its low 4 bytes, 35.
  return "RIFF" + little_endian(36 + data_size, 4) + body;
}

std::string silent_wav(std::uint64_t rate, std::uint64_t ms) {
  const std::uint64_t data = rate * ms / 1000;
  // One byte per mono 8-bit frame, so 8000 Hz for 250 ms gives 2000 bytes. 0x80 is the unsigned
  // midpoint.
  return wav_header(1, 1, rate, 8, data) + std::string(data, '\x80');
}

}  // namespace kestrova::audio::testing
