#include "audio/recording_length.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

namespace kestrova::audio {

namespace {

using Length = std::optional<std::uint64_t>;

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

// Bounds on the walks below, so that a damaged file costs a few reads, never a scan of the file.
constexpr int kMaxElements = 256;
// A movie recorded in fragments has two boxes for every fragment, a second or so of sound each.
constexpr int kMaxBoxes = 1 << 16;

std::uint64_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | byte_at(bytes, at + i);
  return value;
}

std::uint64_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | byte_at(bytes, at + i);
  return value;
}

// `units` counted at `per_second` units a second, in milliseconds to the nearest.
Length to_ms(std::uint64_t units, std::uint64_t per_second) {
  if (per_second == 0 || per_second > std::numeric_limits<std::uint32_t>::max()) return {};
  const std::uint64_t whole = units / per_second;
  if (whole > kUnknown / 1000 - 1) return {};
  return whole * 1000 + ((units % per_second) * 1000 + per_second / 2) / per_second;
}

// WAV: the "fmt " chunk says how many bytes a second holds, the "data" chunk how many there are.
// A data size past the end of the file (a header written before the length was known) counts the
// bytes that are there.
Length wav_length(const RecordingBytes& file) {
  const std::string head = file.read(0, 12);
  if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0)
    return {};
  std::optional<std::string> format;
  std::uint64_t offset = 12;
  for (int i = 0; i < kMaxElements; ++i) {
    const std::string chunk = file.read(offset, 8);
    if (chunk.size() < 8) return {};
    const std::uint64_t size = little_endian(chunk, 4, 4);
    const std::uint64_t body = offset + 8;
    if (chunk.compare(0, 4, "fmt ") == 0) {
      format = file.read(body, 16);
      if (format->size() < 16) return {};
    } else if (chunk.compare(0, 4, "data") == 0) {
      if (!format) return {};
      const std::uint64_t bytes = std::min(size, file.size() - body);
      const std::uint64_t tag = little_endian(*format, 0, 2);
      const std::uint64_t rate = little_endian(*format, 4, 4);
      const std::uint64_t byte_rate = little_endian(*format, 8, 4);
      const std::uint64_t block = little_endian(*format, 12, 2);
      // Samples (integer PCM, floating point, or either behind the extensible header) count in
      // whole frames; any other coding by its average byte rate.
      if ((tag == 1 || tag == 3 || tag == 0xFFFE) && block != 0) return to_ms(bytes / block, rate);
      return to_ms(bytes, byte_rate);
    }
    offset = body + size + (size & 1);
  }
  return {};
}

// EBML (WebM): an element is an identifier and a size, each a variable-length number whose first
// byte tells its width by its leading zero bits.
struct Element {
  std::uint64_t id = 0;
  std::uint64_t size = kUnknown;  // kUnknown: "unknown size", as a live recording writes it
  std::uint64_t body = 0;         // where its content starts
};

std::optional<Element> element_at(const RecordingBytes& file, std::uint64_t offset) {
  const std::string head = file.read(offset, 12);
  const auto width_at = [&](std::size_t at, std::size_t most) -> std::size_t {
    if (at >= head.size()) return 0;
    const std::uint64_t first = byte_at(head, at);
    for (std::size_t width = 1; width <= most; ++width) {
      if (first & (0x80u >> (width - 1))) return at + width <= head.size() ? width : 0;
    }
    return 0;
  };
  const std::size_t id_width = width_at(0, 4);
  if (id_width == 0) return {};
  const std::size_t size_width = width_at(id_width, 8);
  if (size_width == 0) return {};
  Element element;
  element.id = big_endian(head, 0, id_width);
  const std::uint64_t raw = big_endian(head, id_width, size_width);
  const std::uint64_t value_bits = 7 * size_width;
  const std::uint64_t mask = value_bits >= 64 ? kUnknown : (std::uint64_t{1} << value_bits) - 1;
  const std::uint64_t size = raw & mask;
  element.size = size == mask ? kUnknown : size;
  element.body = offset + id_width + size_width;
  return element;
}

constexpr std::uint64_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint64_t kSegment = 0x18538067;
constexpr std::uint64_t kInfo = 0x1549A966;
constexpr std::uint64_t kCluster = 0x1F43B675;
constexpr std::uint64_t kTimecodeScale = 0x2AD7B1;
constexpr std::uint64_t kDuration = 0x4489;

// The segment information: Duration (a float) in units of TimecodeScale nanoseconds (a million
// unless given).
Length webm_info_length(const RecordingBytes& file, const Element& info) {
  std::uint64_t scale = 1000000;
  std::optional<double> duration;
  std::uint64_t offset = info.body;
  const std::uint64_t end = info.body + info.size;
  for (int i = 0; i < kMaxElements && offset < end; ++i) {
    const auto child = element_at(file, offset);
    if (!child || child->size == kUnknown || child->body > end || child->size > end - child->body)
      return {};
    if (child->id == kTimecodeScale && child->size >= 1 && child->size <= 8) {
      scale = big_endian(file.read(child->body, child->size), 0, child->size);
    } else if (child->id == kDuration && (child->size == 4 || child->size == 8)) {
      const std::string bits = file.read(child->body, child->size);
      if (bits.size() != child->size) return {};
      const std::uint64_t word = big_endian(bits, 0, child->size);
      duration = child->size == 4 ? std::bit_cast<float>(static_cast<std::uint32_t>(word))
                                  : std::bit_cast<double>(word);
    }
    offset = child->body + child->size;
  }
  if (!duration) return {};
  const double ms = std::round(*duration * static_cast<double>(scale) / 1e6);
  if (!std::isfinite(ms) || ms < 0 || ms >= 9e18) return {};
  return static_cast<std::uint64_t>(ms);
}

Length webm_length(const RecordingBytes& file) {
  const auto header = element_at(file, 0);
  if (!header || header->id != kEbmlHeader || header->size == kUnknown) return {};
  const auto segment = element_at(file, header->body + header->size);
  if (!segment || segment->id != kSegment) return {};
  const std::uint64_t end = segment->size == kUnknown
                                ? file.size()
                                : std::min(file.size(), segment->body + segment->size);
  std::uint64_t offset = segment->body;
  for (int i = 0; i < kMaxElements && offset < end; ++i) {
    const auto child = element_at(file, offset);
    // The information comes before the first cluster; a child of unknown size ends the walk.
    if (!child || child->id == kCluster || child->size == kUnknown) return {};
    if (child->id == kInfo) return webm_info_length(file, *child);
    offset = child->body + child->size;
  }
  return {};
}

// MP4 (ISO base media): boxes of a 32-bit size (1: a 64-bit size follows; 0: to the end) and a
// four-letter type.
struct Box {
  std::string type;
  std::uint64_t body = 0;
  std::uint64_t end = 0;
};

std::optional<Box> box_at(const RecordingBytes& file, std::uint64_t offset, std::uint64_t limit) {
  const std::string head = file.read(offset, 16);
  if (head.size() < 8) return {};
  std::uint64_t size = big_endian(head, 0, 4);
  std::uint64_t header = 8;
  if (size == 1) {
    if (head.size() < 16) return {};
    size = big_endian(head, 8, 8);
    header = 16;
  } else if (size == 0) {
    size = limit - offset;
  }
  if (size < header || size > limit - offset) return {};
  return Box{head.substr(4, 4), offset + header, offset + size};
}

std::optional<Box> find_box(const RecordingBytes& file, std::uint64_t from, std::uint64_t end,
                            std::string_view type) {
  for (int i = 0; i < kMaxElements && from < end; ++i) {
    auto box = box_at(file, from, end);
    if (!box) return {};
    if (box->type == type) return box;
    from = box->end;
  }
  return {};
}

// The big-endian field of `width` bytes at `at` in the box's content, when the box holds it.
std::optional<std::uint64_t> full_box_field(const RecordingBytes& file, const Box& box,
                                            std::uint64_t at, std::size_t width) {
  const std::string bytes = file.read(box.body + at, width);
  if (bytes.size() < width || box.body + at + width > box.end) return {};
  return big_endian(bytes, 0, width);
}

// The sound track of the movie: its number, its time scale, and the sample length its fragments
// take unless they say otherwise.
struct SoundTrack {
  std::uint64_t id = 0;
  std::uint64_t scale = 0;
  std::uint64_t default_duration = 0;
};

// Version 1 of a full box widens its times to 64 bits; `at32` and `at64` are where the field
// lies in either.
std::optional<std::uint64_t> versioned_field(const RecordingBytes& file, const Box& box,
                                             std::uint64_t at32, std::uint64_t at64,
                                             std::size_t width32, std::size_t width64) {
  const auto version = full_box_field(file, box, 0, 1);
  if (!version || *version > 1) return {};
  return *version == 1 ? full_box_field(file, box, at64, width64)
                       : full_box_field(file, box, at32, width32);
}

std::optional<SoundTrack> sound_track(const RecordingBytes& file, const Box& movie) {
  std::uint64_t from = movie.body;
  for (int i = 0; i < kMaxElements; ++i) {
    const auto track = find_box(file, from, movie.end, "trak");
    if (!track) return {};
    from = track->end;
    const auto media = find_box(file, track->body, track->end, "mdia");
    const auto handler = media ? find_box(file, media->body, media->end, "hdlr") : std::nullopt;
    if (!handler || file.read(handler->body + 8, 4) != "soun") continue;
    const auto header = find_box(file, track->body, track->end, "tkhd");
    const auto media_header = find_box(file, media->body, media->end, "mdhd");
    if (!header || !media_header) return {};
    const auto id = versioned_field(file, *header, 12, 20, 4, 4);
    const auto scale = versioned_field(file, *media_header, 12, 20, 4, 4);
    if (!id || !scale) return {};
    SoundTrack sound{*id, *scale, 0};
    // The defaults for the track's fragments.
    const auto extends = find_box(file, movie.body, movie.end, "mvex");
    for (std::uint64_t at = extends ? extends->body : 0; extends && at < extends->end;) {
      const auto defaults = find_box(file, at, extends->end, "trex");
      if (!defaults) break;
      if (full_box_field(file, *defaults, 4, 4) == sound.id)
        sound.default_duration = full_box_field(file, *defaults, 12, 4).value_or(0);
      at = defaults->end;
    }
    return sound;
  }
  return {};
}

// The samples of one track fragment, in the track's time scale: each run lists its samples'
// lengths, or they all take the fragment's or the track's default.
std::optional<std::uint64_t> fragment_duration(const RecordingBytes& file, const Box& fragment,
                                               const SoundTrack& sound) {
  const auto header = find_box(file, fragment.body, fragment.end, "tfhd");
  if (!header) return {};
  const auto flags = full_box_field(file, *header, 1, 3);
  const auto id = full_box_field(file, *header, 4, 4);
  if (!flags || !id) return {};
  if (*id != sound.id) return 0;
  std::uint64_t default_duration = sound.default_duration;
  if (*flags & 0x08) {
    const std::uint64_t at = 8 + ((*flags & 0x01) ? 8 : 0) + ((*flags & 0x02) ? 4 : 0);
    const auto given = full_box_field(file, *header, at, 4);
    if (!given) return {};
    default_duration = *given;
  }
  std::uint64_t total = 0;
  for (std::uint64_t from = fragment.body; from < fragment.end;) {
    const auto run = find_box(file, from, fragment.end, "trun");
    if (!run) break;
    from = run->end;
    const std::string bytes =
        file.read(run->body, static_cast<std::size_t>(std::min<std::uint64_t>(
                                 run->end - run->body, std::uint64_t{1} << 24)));
    if (bytes.size() < 8) return {};
    const std::uint64_t run_flags = big_endian(bytes, 1, 3);
    const std::uint64_t count = big_endian(bytes, 4, 4);
    if (!(run_flags & 0x100)) {
      total += count * default_duration;
      continue;
    }
    std::uint64_t at = 8 + ((run_flags & 0x01) ? 4 : 0) + ((run_flags & 0x04) ? 4 : 0);
    const std::uint64_t stride =
        4 * (1 + ((run_flags & 0x200) ? 1 : 0) + ((run_flags & 0x400) ? 1 : 0) +
             ((run_flags & 0x800) ? 1 : 0));
    if (count > (bytes.size() - std::min<std::uint64_t>(at, bytes.size())) / stride) return {};
    for (std::uint64_t i = 0; i < count; ++i, at += stride) total += big_endian(bytes, at, 4);
  }
  return total;
}

// A fragmented movie (a recorder writes one as it goes): the lengths of its fragments added up.
Length fragmented_length(const RecordingBytes& file, const Box& movie) {
  const auto sound = sound_track(file, movie);
  if (!sound) return {};
  std::uint64_t total = 0;
  std::uint64_t from = movie.end;
  for (int i = 0; i < kMaxBoxes && from < file.size(); ++i) {
    const auto box = box_at(file, from, file.size());
    if (!box) break;
    from = box->end;
    if (box->type != "moof") continue;
    for (std::uint64_t at = box->body; at < box->end;) {
      const auto fragment = find_box(file, at, box->end, "traf");
      if (!fragment) break;
      at = fragment->end;
      const auto duration = fragment_duration(file, *fragment, *sound);
      if (!duration) return {};
      total += *duration;
    }
  }
  return to_ms(total, sound->scale);
}

// The movie header's duration in its time scale. A fragmented movie states its whole length in
// its extends header when the recorder could go back and write it, else only its fragments do.
Length mp4_length(const RecordingBytes& file) {
  if (file.read(4, 4) != "ftyp") return {};
  const auto movie = find_box(file, 0, file.size(), "moov");
  if (!movie) return {};
  const auto header = find_box(file, movie->body, movie->end, "mvhd");
  if (!header) return {};
  const auto scale = versioned_field(file, *header, 12, 20, 4, 4);
  const auto duration = versioned_field(file, *header, 16, 24, 4, 8);
  if (!scale || !duration) return {};
  const auto extends = find_box(file, movie->body, movie->end, "mvex");
  if (!extends) {
    if (*duration == kUnknown || *duration == 0xFFFFFFFFu) return {};
    return to_ms(*duration, *scale);
  }
  if (const auto stated = find_box(file, extends->body, extends->end, "mehd")) {
    const auto whole = versioned_field(file, *stated, 4, 4, 4, 8);
    if (whole && *whole != 0 && *whole != kUnknown && *whole != 0xFFFFFFFFu)
      return to_ms(*whole, *scale);
  }
  return fragmented_length(file, *movie);
}

// Ogg: pages of a 27-byte header and a table of segment sizes, each page checked by its CRC. The
// granule position of the stream's last page counts samples (Opus: at 48 kHz, less the samples
// to skip at the start; Vorbis: at the identification header's rate).
constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kMaxPage = kPageHeader + 255 + 255 * 255;

std::uint32_t ogg_crc(std::string_view page) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    // The CRC field itself counts as zeros.
    const std::uint32_t c = (i >= 22 && i < 26) ? 0 : static_cast<unsigned char>(page[i]);
    crc = (crc << 8) ^ table[((crc >> 24) ^ c) & 0xFF];
  }
  return crc;
}

// The whole page starting at `at` in `bytes` when it is one (its length within them and its CRC
// right), else nothing.
std::optional<std::string_view> page_at(std::string_view bytes, std::size_t at) {
  if (bytes.size() - at < kPageHeader || bytes.compare(at, 4, "OggS") != 0 || bytes[at + 4] != 0)
    return {};
  const std::size_t segments = byte_at(bytes, at + 26);
  if (bytes.size() - at < kPageHeader + segments) return {};
  std::size_t length = kPageHeader + segments;
  for (std::size_t i = 0; i < segments; ++i) length += byte_at(bytes, at + kPageHeader + i);
  if (bytes.size() - at < length) return {};
  const std::string_view page = bytes.substr(at, length);
  if (ogg_crc(page) != little_endian(page, 22, 4)) return {};
  return page;
}

Length ogg_length(const RecordingBytes& file) {
  const std::string first_bytes = file.read(0, kMaxPage);
  const auto first = page_at(first_bytes, 0);
  if (!first) return {};
  const std::uint64_t serial = little_endian(*first, 14, 4);
  const std::string_view packet = first->substr(kPageHeader + byte_at(*first, 26));
  std::uint64_t rate = 0, skip = 0;
  if (packet.size() >= 19 && packet.compare(0, 8, "OpusHead") == 0) {
    rate = 48000;
    skip = little_endian(packet, 10, 2);
  } else if (packet.size() >= 16 && packet.compare(0, 7, "\x01vorbis") == 0) {
    rate = little_endian(packet, 12, 4);
  } else {
    return {};
  }
  const std::uint64_t tail_start = file.size() > kMaxPage ? file.size() - kMaxPage : 0;
  const std::string tail = file.read(tail_start, kMaxPage);
  for (std::size_t at = tail.rfind("OggS"); at != std::string::npos;
       at = at == 0 ? std::string::npos : tail.rfind("OggS", at - 1)) {
    const auto page = page_at(tail, at);
    if (!page || little_endian(*page, 14, 4) != serial) continue;
    const std::uint64_t granule = little_endian(*page, 6, 8);
    // No packet ends on a page whose granule position is -1.
    if (granule == kUnknown) continue;
    if (granule >> 63) return {};
    return to_ms(granule > skip ? granule - skip : 0, rate);
  }
  return {};
}

}  // namespace

std::optional<std::uint64_t> recording_length_ms(const RecordingBytes& bytes) {
  const std::string magic = bytes.read(0, 8);
  if (magic.starts_with("RIFF")) return wav_length(bytes);
  if (magic.starts_with("\x1A\x45\xDF\xA3")) return webm_length(bytes);
  if (magic.starts_with("OggS")) return ogg_length(bytes);
  if (magic.size() == 8 && magic.compare(4, 4, "ftyp") == 0) return mp4_length(bytes);
  return {};
}

}  // namespace kestrova::audio
