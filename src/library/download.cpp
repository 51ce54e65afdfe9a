/*
 * Downloads a deck into memory through a body sink, then runs a chain of checks before anything
 * reaches the disk. DeckSink takes the body only when the response head looks like HTML, and it
 * stops the transfer once the body would pass kMaxDownloadBytes. After fetch returns,
 * download_presentation reads the sink's flags, then checks the UTF-8, the slide format, the
 * generator mark and that parsing finds slides, and only then writes the text atomically into the
 * download folder.
 */
#include "library/download.hpp"

#include "deck/parser.hpp"
#include "library/download_rules.hpp"
#include "library/temp_folder.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace kestrova::library {

namespace {

// Takes the body into memory only when the response is HTML, and never more than the limit: a
// body that goes past it stops the transfer.
class DeckSink final : public http::BodySink {
 public:
  explicit DeckSink(std::string_view url) : url_(url) {}

  bool accept(const http::Head& head) override {
    html_ = is_html_response(head.find("content-type"), url_);
    return html_;
  }
  bool write(std::string_view bytes) override {
    // Subtracting from the limit, rather than adding the two sizes, keeps the test from
    // overflowing, and body_ never grows past the limit, so the difference never wraps. E.g. with
    // 9,999,990 bytes held, a 20-byte chunk is refused.
    if (bytes.size() > kMaxDownloadBytes - body_.size()) {
      too_long_ = true;
      return false;
    }
    body_.append(bytes);
    return true;
  }

  bool html() const { return html_; }
  bool too_long() const { return too_long_; }
  std::string& body() { return body_; }

 private:
  std::string_view url_;
  bool html_ = false;
  bool too_long_ = false;
  std::string body_;
};

}  // namespace

Result<std::string> download_presentation(http::Client& client, std::string_view url) {
  if (!has_web_scheme(url)) return fail("URL must start with http:// or https://");

  DeckSink sink(url);
  auto fetched = client.fetch(url, sink);
  if (!fetched) return fail("Failed to fetch URL: " + fetched.error().text);
  // The sink's flags are read before fetched->body, so a refused head or an overlong body is
  // reported with its own message rather than as a read error.
  if (!sink.html()) return fail("URL does not appear to be an HTML file");
  if (sink.too_long())
    return fail("Failed to read response: response body exceeds the limit of " +
                std::to_string(kMaxDownloadBytes) + " bytes");
  if (!fetched->body) return fail("Failed to read response: " + fetched->body.error().text);
  const std::string& text = sink.body();
  if (!util::is_valid_utf8(text))
    return fail("Failed to read response: stream did not contain valid UTF-8");

  const deck::SlideFormat format = deck::detect_format(text);
  if (format == deck::SlideFormat::unknown)
    return fail(
        R"(Not a supported slide format. The HTML must use <div class="slide"> or <section class="slide"> elements.)");
  if (!has_generator_mark(text)) return fail("This file is not a supported kestrova presentation.");
  if (deck::parse_presentation(text, format).extracted_slides.empty())
    return fail("No slides found in the downloaded presentation.");

  auto folder = download_folder();
  if (!folder) return fail("Failed to write temp file: " + folder.error().text);
  // The name depends only on the address, so a later download of the same address replaces the
  // earlier copy.
  const std::filesystem::path path = *folder / ("kestrova-" + downloaded_file_name(url));
  if (auto written = util::write_file_atomic(path, text); !written)
    return fail("Failed to write temp file: " + written.error().text);
  return path.string();
}

}  // namespace kestrova::library
