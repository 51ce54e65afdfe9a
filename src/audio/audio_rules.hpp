#pragma once
// What a recording may be: its extension and its size.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::audio {

// 100 MiB of audio after decoding; exactly this many bytes are accepted.
inline constexpr std::size_t kMaxAudioBytes = 100u * 1024u * 1024u;

inline constexpr std::string_view kDefaultExt = "webm";

// One or more ASCII letters or digits: the extension becomes part of a file name in the
// recordings folder, so it can never name another place.
bool is_valid_ext(std::string_view ext);

// The text for a refused extension.
std::string invalid_ext_text();

// The recording's bytes from the Base64 text the panel sends. A text whose length alone shows it
// would decode past the limit is refused before anything is decoded or set aside for it.
Result<std::string> decode_audio_data(std::string_view audio_base64);

}  // namespace kestrova::audio
