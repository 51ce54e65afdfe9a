/*
 * Checks a recording's extension and turns its Base64 text into bytes held to the size limit.
 */
#include "audio/audio_rules.hpp"

#include "util/base64.hpp"

namespace kestrova::audio {

namespace {

constexpr const char* kTooLarge = "Audio data exceeds maximum allowed size (100 MB)";

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_valid_ext(std::string_view ext) {
  // An empty extension is refused, so a name such as "3." never passes.
  if (ext.empty()) return false;
  for (char c : ext) {
    if (!is_ascii_alphanumeric(c)) return false;
  }
  return true;
}

std::string invalid_ext_text() {
  return "Invalid audio file extension: only ASCII letters and digits are allowed";
}

Result<std::string> decode_audio_data(std::string_view audio_base64) {
  if (util::base64_decoded_size(audio_base64) > kMaxAudioBytes) return fail(kTooLarge);
  auto bytes = util::decode_base64(audio_base64);
  if (!bytes) return fail("Failed to decode audio data: " + bytes.error().text);
  // Checked again on the bytes actually decoded, so the limit holds whatever the length-based
  // estimate allowed.
  if (bytes->size() > kMaxAudioBytes) return fail(kTooLarge);
  return bytes;
}

}  // namespace kestrova::audio
