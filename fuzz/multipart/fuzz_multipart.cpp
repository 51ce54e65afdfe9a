// The upload body reader on untrusted bytes. Input: a content type line, then the body. Whatever
// the bytes, reading never crashes, never takes more than the limit, gives the same form however
// the body is cut into chunks, and a form that passes the checks is a valid slot image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/slots/form.hpp"
#include "server/slots/multipart.hpp"
#include "server/slots/rules.hpp"

namespace {

using namespace kestrova::server;

struct Reading {
  UploadForm form;
  MultipartStatus status = MultipartStatus::reading;
  std::size_t bytes = 0;
};

void read(Reading& out, std::string_view boundary, std::string_view body, std::size_t limit,
          std::size_t chunk) {
  MultipartReader reader(boundary, out.form, limit);
  while (!body.empty()) {
    const std::size_t n = chunk == 0 ? body.size() : std::min(chunk, body.size());
    reader.feed(body.substr(0, n));
    body.remove_prefix(n);
  }
  out.status = reader.finish();
  out.bytes = reader.bytes_read();
  if (out.bytes > limit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos || input.size() < line_end + 3) return 0;
  const auto boundary = form_data_boundary(input.substr(0, line_end));
  if (!boundary) return 0;
  // Two bytes choose the chunk size and how far the limit lies from the body's end.
  const std::size_t chunk = static_cast<unsigned char>(input[line_end + 1]) % 17;
  const std::size_t cut = static_cast<unsigned char>(input[line_end + 2]);
  const std::string_view body = input.substr(line_end + 3);
  const std::size_t limit = cut > 200 || cut > body.size() ? body.size() : body.size() - cut;

  Reading whole;
  Reading chunked;
  read(whole, *boundary, body, limit, 0);
  read(chunked, *boundary, body, limit, chunk);
  // Once the reading has ended (closing boundary, malformed body) the rest of the input is not
  // taken, so only a reading that ran to the end of the input or to the limit counts alike.
  const bool same_count = whole.bytes == chunked.bytes ||
                          whole.status == MultipartStatus::complete ||
                          whole.status == MultipartStatus::malformed;
  if (whole.status != chunked.status || !same_count || whole.form.slot() != chunked.form.slot() ||
      whole.form.extension() != chunked.form.extension() ||
      whole.form.data() != chunked.form.data()) {
    std::abort();
  }
  if (const auto checked = check_upload(whole.form)) {
    if (!is_valid_slot_id(checked->slot) || !is_image_extension(checked->extension) ||
        checked->data.empty() || !validate_image_bytes(checked->data, checked->extension)) {
      std::abort();
    }
    // What an accepted upload names stays inside the assets folder.
    const std::string path = image_path(checked->slot, checked->extension);
    if (path.find("..") != std::string::npos || path.find('/', 15) != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
