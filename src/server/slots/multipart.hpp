#pragma once
// A streaming reader of multipart/form-data bodies. It is fed the body in whatever chunks the
// connection delivers, hands each part's headers and bytes to a sink as soon as they are known,
// and counts every byte of the body (boundaries and part headers included) against a limit, so an
// oversized body is cut off where the limit is reached, not refused up front.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::server {

// The largest upload body: 20 MiB.
inline constexpr std::size_t kUploadBodyLimit = 20 * 1024 * 1024;

// The value of the parameter `parameter` (compared without regard to ASCII case) of a media type
// such as `multipart/form-data; boundary="x y"`, unquoted. Nothing when the text is not a media
// type with well-formed parameters, or when the parameter is absent.
std::optional<std::string> media_type_parameter(std::string_view media_type,
                                                std::string_view parameter);

// The boundary of a multipart/form-data content type; nothing when the type is another one or the
// boundary parameter is missing or empty.
std::optional<std::string> form_data_boundary(std::string_view content_type);

// What a part's header block says about it. Values are the raw bytes sent.
struct PartHeaders {
  std::optional<std::string> name;          // `name` of Content-Disposition
  std::optional<std::string> file_name;     // `filename` of Content-Disposition
  std::optional<std::string> content_type;  // the Content-Type header
};

// Receives the parts in body order. A part whose end never came (the body broke off, was malformed
// or ran into the limit) gets no part_end.
class MultipartSink {
 public:
  virtual void part_begin(const PartHeaders& headers) = 0;
  virtual void part_data(std::string_view bytes) = 0;
  virtual void part_end() = 0;

 protected:
  ~MultipartSink() = default;
};

enum class MultipartStatus {
  reading,    // more of the body is expected
  complete,   // the closing boundary was read; whatever follows it is ignored
  malformed,  // the body is not a multipart body with this boundary
  too_large,  // the body went past the limit
  truncated,  // the body ended before the closing boundary
};

class MultipartReader {
 public:
  MultipartReader(std::string_view boundary, MultipartSink& sink,
                  std::size_t limit = kUploadBodyLimit);

  // Reads the next piece of the body. Once the status is no longer `reading`, further input is
  // ignored. Bytes past the limit are never looked at.
  MultipartStatus feed(std::string_view chunk);

  // The body has ended.
  MultipartStatus finish();

  MultipartStatus status() const { return status_; }

  // Body bytes taken so far (at most the limit).
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  enum class State { preamble, after_delimiter, headers, body };

  void process();
  bool process_preamble();
  bool process_after_delimiter();
  bool process_headers();
  bool process_body();

  std::string delimiter_;  // CR LF "--" boundary
  MultipartSink& sink_;
  std::size_t limit_;
  std::size_t bytes_read_ = 0;
  std::string pending_;             // bytes received but not yet consumed
  std::size_t header_scanned_ = 0;  // how much of pending_ is known to hold no blank line
  bool padding_started_ = false;    // white space after a delimiter has been skipped
  State state_ = State::preamble;
  MultipartStatus status_ = MultipartStatus::reading;
};

}  // namespace kestrova::server
