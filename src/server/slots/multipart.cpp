/*
 * A streaming multipart/form-data reader plus the header-parameter parsing it needs. feed appends
 * each chunk to pending_ and process runs the state machine preamble, after_delimiter, headers,
 * body, after_delimiter until a step cannot advance; the sink gets part_begin, part_data and
 * part_end in that order. status_ stays reading until the close delimiter (complete), a bad byte
 * (malformed), the byte limit (too_large) or finish (truncated), and once set it never changes.
 * media_type_parameter follows token rules strictly, while Content-Disposition values are read
 * leniently.
 */
#include "server/slots/multipart.hpp"

#include <algorithm>

#include "util/ascii.hpp"

namespace kestrova::server {

namespace {

// Letters, digits and these symbols make a token; a blank, quote, ";", "=" or "/" ends one.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A cursor over header text.
struct Scanner {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  // Callers check done() first; at may equal text.size().
  char peek() const { return text[at]; }
  void skip_blanks() {
    while (!done() && is_blank(peek())) ++at;
  }
  // Answers an empty view when the cursor is not on a token character; callers treat that as a
  // failure.
  std::string_view token() {
    const std::size_t start = at;
    while (!done() && is_token_char(peek())) ++at;
    return text.substr(start, at - start);
  }
  // A quoted string starting at the opening quote; nothing when it is not closed.
  std::optional<std::string> quoted() {
    std::string out;
    ++at;
    while (!done()) {
      const char c = text[at++];
      if (c == '"') return out;
      // The escaped character is taken as is, so the text "a\"b" in quotes gives a"b, and an
      // escaped quote never closes the string.
      if (c == '\\' && !done()) {
        out += text[at++];
      } else {
        out += c;
      }
    }
    return std::nullopt;
  }
};

// Content-Disposition parameters are read leniently, as user agents write them: a value is a
// quoted string or everything up to the next ";". The first occurrence of a name counts.
std::optional<std::string> disposition_parameter(std::string_view value, std::string_view wanted) {
  Scanner s{value};
  while (!s.done() && s.peek() != ';') ++s.at;  // the disposition type
  while (!s.done()) {
    ++s.at;  // the ";"
    s.skip_blanks();
    const std::size_t key_start = s.at;
    while (!s.done() && s.peek() != '=' && s.peek() != ';') ++s.at;
    const std::string_view key = trim_blanks(value.substr(key_start, s.at - key_start));
    // A name without "=" is skipped, so in "form-data; x; name=slot" the "x" is passed over.
    if (s.done() || s.peek() == ';') continue;
    ++s.at;  // the "="
    s.skip_blanks();
    std::optional<std::string> parameter;
    if (!s.done() && s.peek() == '"') {
      parameter = s.quoted();
      // An unclosed quote ends the search, even if the wanted name comes after it.
      if (!parameter) return std::nullopt;
      while (!s.done() && s.peek() != ';') ++s.at;
    } else {
      const std::size_t start = s.at;
      while (!s.done() && s.peek() != ';') ++s.at;
      // An unquoted value may be empty: "name=" gives an empty string, not nothing.
      parameter = std::string(trim_blanks(value.substr(start, s.at - start)));
    }
    // Keys compare without regard to ASCII case, and the first match returns, so a later duplicate
    // is never read.
    if (util::equals_ascii_nocase(key, wanted)) return parameter;
  }
  return std::nullopt;
}

// A header value may hold tabs, visible ASCII, spaces and bytes from 0x80 up.
bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Rejects bytes below 0x20 other than tab, and 0x7f; the unsigned cast lets every byte from
    // 0x80 up pass.
    return b == '\t' || (b >= 0x20 && b != 0x7f);
  });
}

// Reads a part's header block (the lines before the blank line, each ended by CR LF).
std::optional<PartHeaders> parse_part_headers(std::string_view block) {
  PartHeaders headers;
  bool have_disposition = false;
  while (!block.empty()) {
    // process_headers hands over a block ending in CR LF, so every line here finds its own CR LF.
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block.remove_prefix(end + 2);
    const std::size_t colon = line.find(':');
    // A line without a colon, or with nothing before it, makes the whole part malformed.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_char)) return std::nullopt;
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (!is_valid_header_value(value)) return std::nullopt;
    // Only the first Content-Disposition counts, and likewise only the first Content-Type below;
    // later copies are ignored.
    if (util::equals_ascii_nocase(name, "content-disposition") && !have_disposition) {
      have_disposition = true;
      headers.name = disposition_parameter(value, "name");
      headers.file_name = disposition_parameter(value, "filename");
    } else if (util::equals_ascii_nocase(name, "content-type") && !headers.content_type) {
      headers.content_type = std::string(value);
    }
  }
  return headers;
}

}  // namespace

// Unlike the disposition parsing, any syntax error anywhere makes the answer nothing, even after a
// match: "multipart/form-data; boundary=abc" gives "abc", but "text/plain; charset = x" gives
// nothing.
std::optional<std::string> media_type_parameter(std::string_view media_type,
                                                std::string_view parameter) {
  Scanner s{media_type};
  s.skip_blanks();
  if (s.token().empty() || s.done() || s.peek() != '/') return std::nullopt;
  ++s.at;
  if (s.token().empty()) return std::nullopt;
  std::optional<std::string> found;
  for (;;) {
    s.skip_blanks();
    if (s.done()) return found;
    if (s.peek() != ';') return std::nullopt;
    ++s.at;
    s.skip_blanks();
    if (s.done()) return found;  // a trailing ";"
    const std::string_view key = s.token();
    // No blanks are allowed between a key and its "=".
    if (key.empty() || s.done() || s.peek() != '=') return std::nullopt;
    ++s.at;
    std::string value;
    if (!s.done() && s.peek() == '"') {
      auto quoted = s.quoted();
      if (!quoted) return std::nullopt;
      value = std::move(*quoted);
    } else {
      value = std::string(s.token());
      if (value.empty()) return std::nullopt;
    }
    // Later parameters are still parsed after a match, so a malformed one further on still fails
    // the whole value.
    if (!found && util::equals_ascii_nocase(key, parameter)) found = std::move(value);
  }
}

std::optional<std::string> form_data_boundary(std::string_view content_type) {
  Scanner s{content_type};
  s.skip_blanks();
  const std::string_view type = s.token();
  if (s.done() || s.peek() != '/') return std::nullopt;
  ++s.at;
  const std::string_view subtype = s.token();
  if (!util::equals_ascii_nocase(type, "multipart") ||
      !util::equals_ascii_nocase(subtype, "form-data")) {
    return std::nullopt;
  }
  auto boundary = media_type_parameter(content_type, "boundary");
  // An empty quoted boundary is refused: the delimiter would be just CR LF "--".
  if (!boundary || boundary->empty()) return std::nullopt;
  return boundary;
}

// The delimiter is CR LF, "--" and the boundary: "xyz" gives the 7 bytes of "\r\n--xyz".
MultipartReader::MultipartReader(std::string_view boundary, MultipartSink& sink, std::size_t limit)
    : delimiter_("\r\n--" + std::string(boundary)), sink_(sink), limit_(limit) {
  // The first delimiter may open the body without a line break before it.
  pending_ = "\r\n";
}

MultipartStatus MultipartReader::feed(std::string_view chunk) {
  if (status_ != MultipartStatus::reading) return status_;
  // bytes_read_ never exceeds limit_, so room never wraps: with limit 100 and 90 read, a 30-byte
  // chunk is cut to 10 and marked over.
  const std::size_t room = limit_ - bytes_read_;
  const bool over = chunk.size() > room;
  if (over) chunk = chunk.substr(0, room);
  bytes_read_ += chunk.size();
  pending_.append(chunk);
  process();
  // The kept bytes are processed first, so a close delimiter within the limit still ends complete
  // rather than too_large.
  if (over && status_ == MultipartStatus::reading) status_ = MultipartStatus::too_large;
  return status_;
}

MultipartStatus MultipartReader::finish() {
  if (status_ == MultipartStatus::reading) status_ = MultipartStatus::truncated;
  return status_;
}

void MultipartReader::process() {
  for (;;) {
    bool progressed = false;
    switch (state_) {
      case State::preamble:
        progressed = process_preamble();
        break;
      case State::after_delimiter:
        progressed = process_after_delimiter();
        break;
      case State::headers:
        progressed = process_headers();
        break;
      case State::body:
        progressed = process_body();
        break;
    }
    if (!progressed || status_ != MultipartStatus::reading) return;
  }
}

bool MultipartReader::process_preamble() {
  const std::size_t at = pending_.find(delimiter_);
  if (at == std::string::npos) {
    // Keep only what could still be the start of the delimiter.
    const std::size_t keep = std::min(pending_.size(), delimiter_.size() - 1);
    pending_.erase(0, pending_.size() - keep);
    return false;
  }
  pending_.erase(0, at + delimiter_.size());
  state_ = State::after_delimiter;
  padding_started_ = false;
  return true;
}

bool MultipartReader::process_after_delimiter() {
  if (!padding_started_) {
    // Waits while the bytes seen could still become "--": nothing yet, or a lone "-".
    if (pending_.size() < 2 && (pending_.empty() || pending_[0] == '-')) return false;
    if (pending_.starts_with("--")) {
      status_ = MultipartStatus::complete;
      pending_.clear();
      return false;
    }
    // Records that the close check was made, so bytes arriving after erased blanks are never taken
    // for "--".
    padding_started_ = true;
  }
  std::size_t blanks = 0;
  while (blanks < pending_.size() && is_blank(pending_[blanks])) ++blanks;
  pending_.erase(0, blanks);
  if (pending_.empty()) return false;
  // The delimiter line must end in CR LF after its blanks: "--xyzA" is malformed.
  if (pending_[0] != '\r') {
    status_ = MultipartStatus::malformed;
    return false;
  }
  if (pending_.size() < 2) return false;
  if (pending_[1] != '\n') {
    status_ = MultipartStatus::malformed;
    return false;
  }
  pending_.erase(0, 2);
  state_ = State::headers;
  header_scanned_ = 0;
  return true;
}

bool MultipartReader::process_headers() {
  std::string_view block;
  std::size_t consumed = 0;
  if (pending_.starts_with("\r\n")) {
    consumed = 2;  // a part without headers
  } else {
    const std::size_t end = pending_.find("\r\n\r\n", header_scanned_);
    if (end == std::string::npos) {
      // The next search restarts three bytes before the end, so a CR LF CR LF split across chunks
      // is found without rescanning: with 10 bytes pending it starts at 7.
      header_scanned_ = pending_.size() < 3 ? 0 : pending_.size() - 3;
      return false;
    }
    // The block keeps the last line's CR LF for parse_part_headers, while consumed also skips the
    // blank line.
    block = std::string_view(pending_).substr(0, end + 2);
    consumed = end + 4;
  }
  auto headers = parse_part_headers(block);
  if (!headers) {
    status_ = MultipartStatus::malformed;
    return false;
  }
  pending_.erase(0, consumed);
  state_ = State::body;
  sink_.part_begin(*headers);
  return true;
}

bool MultipartReader::process_body() {
  const std::size_t at = pending_.find(delimiter_);
  if (at == std::string::npos) {
    // All but the tail that might start a delimiter goes to the sink at once: of 100 pending bytes
    // with a 7-byte delimiter, 94 are sent and 6 kept.
    const std::size_t keep = std::min(pending_.size(), delimiter_.size() - 1);
    const std::size_t safe = pending_.size() - keep;
    if (safe > 0) {
      sink_.part_data(std::string_view(pending_).substr(0, safe));
      pending_.erase(0, safe);
    }
    return false;
  }
  // The CR LF before "--" belongs to the delimiter, so it never reaches the part's data.
  if (at > 0) sink_.part_data(std::string_view(pending_).substr(0, at));
  // part_end is called only once a delimiter follows, so a part cut off by the limit or the end of
  // input never gets it.
  sink_.part_end();
  pending_.erase(0, at + delimiter_.size());
  state_ = State::after_delimiter;
  padding_started_ = false;
  return true;
}

}  // namespace kestrova::server
