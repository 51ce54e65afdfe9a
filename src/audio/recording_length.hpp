#pragma once
// How long a recording is, as its container states it: the "data" chunk of a WAV file against its
// format, the duration in a WebM (Matroska) segment's information, the movie header of an MP4
// (or its fragments' stated length), the last granule position of an Ogg stream. The format is
// told from the bytes themselves, since the recorder may choose its own when asked for none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::audio {

// A recording's bytes, read only where its container says what it holds.
class RecordingBytes {
 public:
  virtual ~RecordingBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Up to `count` bytes from `offset`: fewer at the end, none past it or when reading fails.
  virtual std::string read(std::uint64_t offset, std::size_t count) const = 0;
};

// Milliseconds, to the nearest; nothing when the bytes are none of these formats or their container
// does not state a length (a WebM recorded live carries no duration).
std::optional<std::uint64_t> recording_length_ms(const RecordingBytes& bytes);

}  // namespace kestrova::audio
