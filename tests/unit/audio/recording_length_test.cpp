// The length a recording's container states: WAV headers written here by hand, and small files
// of the other containers made by a real muxer (tests/fixtures/recordings/README.md).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "audio/recording_length.hpp"
#include "support/scratch_env.hpp"
#include "wav_bytes.hpp"

namespace kestrova::audio {
namespace {

using testing::little_endian;
using testing::wav_chunk;
using testing::wav_header;

namespace fs = std::filesystem;
using Length = std::optional<std::uint64_t>;

// A file of `size` bytes that begins with `head`, the rest zeros, without holding them: a long
// recording's header alone says how long it is.
class HeadOfFile final : public RecordingBytes {
 public:
  HeadOfFile(std::string head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::string read(std::uint64_t offset, std::size_t count) const override {
    if (offset >= size_) return {};
    std::string out(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)), '\0');
    for (std::size_t i = 0; i < out.size() && offset + i < head_.size(); ++i)
      out[i] = head_[static_cast<std::size_t>(offset + i)];
    return out;
  }

 private:
  std::string head_;
  std::uint64_t size_;
};

// Bytes held in memory (the caller keeps them alive).
class HeldBytes final : public RecordingBytes {
 public:
  explicit HeldBytes(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::string read(std::uint64_t offset, std::size_t count) const override {
    if (offset >= bytes_.size()) return {};
    return std::string(bytes_.substr(static_cast<std::size_t>(offset), count));
  }

 private:
  std::string_view bytes_;
};

Length of(const std::string& head, std::uint64_t size) {
  return recording_length_ms(HeadOfFile(head, size));
}

TEST(RecordingLength, WavCountsTheFramesItHolds) {
  // 195.97 s of 48 kHz mono 16-bit: 9,406,560 frames.
  const std::uint64_t take = 9406560 * 2;
  const std::string list =
      wav_chunk("LIST", "INFOISFT" + little_endian(3, 4) + "kst", 15);  // odd: padded
  const struct {
    const char* name;
    std::string head;
    std::uint64_t size;
    Length length;
  } cases[] = {
      {"mono 16-bit", wav_header(1, 1, 48000, 16, take), 44 + take, 195970},
      {"a chunk before the data", wav_header(1, 1, 48000, 16, take, list), 44 + list.size() + take,
       195970},
      {"stereo 44.1 kHz", wav_header(1, 2, 44100, 16, 44100 * 4 * 3), 44 + 44100 * 4 * 3, 3000},
      {"32-bit float", wav_header(3, 1, 16000, 32, 16000 * 4 / 2), 44 + 32000, 500},
      // The header was written before the length was known: the bytes there count.
      {"size past the end", wav_header(1, 1, 48000, 16, 0xFFFFFFFF), 44 + 96000, 1000},
      {"cut short", wav_header(1, 1, 48000, 16, take), 44 + 48000, 500},
      // Something after the data does not count.
      {"trailing chunk", wav_header(1, 1, 48000, 16, 9600), 44 + 9600 + 200, 100},
      {"half a frame", wav_header(1, 1, 48000, 16, 9601), 44 + 9601, 100},
      {"to the nearest ms", wav_header(1, 1, 48000, 16, 24 * 2), 44 + 48, 1},
      {"just under half", wav_header(1, 1, 48000, 16, 23 * 2), 44 + 46, 0},
      {"empty", wav_header(1, 1, 48000, 16, 0), 44, 0},
      // A coded format counts by its average byte rate.
      {"coded", wav_header(0x55, 1, 8000, 8, 4000), 44 + 4000, 500},
      {"no sample rate", wav_header(1, 1, 0, 16, 100), 144, std::nullopt},
      {"no data chunk",
       "RIFF" + little_endian(28, 4) + "WAVE" + wav_chunk("fmt ", std::string(16, '\1'), 16), 36,
       std::nullopt},
      {"data before format", "RIFF" + little_endian(12, 4) + "WAVE" + "data" + little_endian(0, 4),
       20, std::nullopt},
      {"header cut", wav_header(1, 1, 48000, 16, 100).substr(0, 30), 30, std::nullopt},
      {"not WAVE", "RIFF" + little_endian(4, 4) + "AVI ", 12, std::nullopt},
      {"not RIFF", "RIFX" + wav_header(1, 1, 48000, 16, 100).substr(4), 144, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(of(c.head, c.size), c.length) << c.name;
}

std::string fixture(const std::string& name) {
  return test::read_regular_file(fs::path(KESTROVA_FIXTURES) / "recordings" / name).value();
}

TEST(RecordingLength, OtherContainersStateItWhereTheyCan) {
  const struct {
    const char* file;
    Length length;
  } cases[] = {
      {"take.webm", 1500},
      {"live.webm", std::nullopt},  // written as it went: no duration
      {"take.mp4", 1493},
      {"fragmented.mp4", 1493},          // the fragments' whole length in the extends header
      {"recorded-fragments.mp4", 2987},  // only the fragments tell
      {"take.ogg", 1500},
      {"vorbis.ogg", 1500},
  };
  for (const auto& c : cases) {
    const std::string bytes = fixture(c.file);
    EXPECT_EQ(recording_length_ms(HeldBytes(bytes)), c.length) << c.file;
    // Cut anywhere, a file never says more than it did whole.
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes.size() / 2, bytes.size() - 1}) {
      const Length shorter = recording_length_ms(HeldBytes(std::string_view(bytes).substr(0, cut)));
      if (shorter) {
        EXPECT_LE(*shorter, c.length.value_or(0)) << c.file << " cut at " << cut;
      }
    }
  }
}

TEST(RecordingLength, DamagedContainersStateNothing) {
  std::string mp4 = fixture("take.mp4");
  const std::size_t movie = mp4.find("moov");
  ASSERT_NE(movie, std::string::npos);
  std::string ogg = fixture("take.ogg");
  ogg[ogg.size() - 3] ^= 0x55;  // the last page's CRC no longer holds; the page before counts
  const Length ogg_before = recording_length_ms(HeldBytes(ogg));
  ASSERT_TRUE(ogg_before);
  EXPECT_LT(*ogg_before, 1500u);
  EXPECT_GT(*ogg_before, 0u);

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"movie box cut", mp4.substr(0, movie + 100)},
      {"movie box too large",
       mp4.substr(0, movie - 4) + little_endian(0x7FFFFFFF, 4) + mp4.substr(movie)},
      {"not a container", "just some bytes of text"},
      {"empty", ""},
      {"Ogg without its first page", fixture("take.ogg").substr(4)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(recording_length_ms(HeldBytes(c.bytes)), std::nullopt) << c.name;
}

// EBML written by hand: the header, a segment of unknown size, and its information with a float
// duration in units of a time scale other than a millisecond.
TEST(RecordingLength, WebmDurationCountsInItsTimeScale) {
  const auto element = [](const std::string& id, const std::string& body) {
    return id + static_cast<char>(0x80 | body.size()) + body;
  };
  const std::string ebml = element("\x1A\x45\xDF\xA3", element("\x42\x82", "webm"));
  const std::string unknown_size = "\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
  const auto deck = [&](const std::string& info) {
    return ebml + "\x18\x53\x80\x67" + unknown_size + element("\xEC", std::string(3, '\0')) +
           element("\x15\x49\xA9\x66", info);
  };
  // 2.5e6 in units of 1000 ns: 2500 ms, as a 4-byte float (0x4A18_9680).
  const std::string scale = element(std::string("\x2A\xD7\xB1", 3), std::string("\x03\xE8", 2));
  const std::string duration = element("\x44\x89", std::string("\x4A\x18\x96\x80", 4));
  EXPECT_EQ(recording_length_ms(HeldBytes(deck(scale + duration))), 2500u);
  EXPECT_EQ(recording_length_ms(HeldBytes(deck(duration + scale))), 2500u);
  // Without a time scale a unit is a millisecond.
  EXPECT_EQ(recording_length_ms(HeldBytes(deck(duration))), 2500000u);
  EXPECT_EQ(recording_length_ms(HeldBytes(deck(scale))), std::nullopt);
  // A cluster before any information: nothing stated.
  EXPECT_EQ(recording_length_ms(HeldBytes(ebml + "\x18\x53\x80\x67" + unknown_size +
                                          "\x1F\x43\xB6\x75" + unknown_size)),
            std::nullopt);
}

}  // namespace
}  // namespace kestrova::audio
