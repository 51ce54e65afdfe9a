/*
 * Tests for UploadForm, a multipart sink that gathers the slot and file parts, and for
 * check_upload, which validates what the sink gathered. form_body builds a body with boundary
 * "bnd" from Part records. outcome feeds that body through MultipartReader into an UploadForm,
 * calls finish, then turns check_upload's result into "ok slot.ext size" or the refusal text. The
 * expected answers show the checks run in a fixed order: slot name, then a non-empty file, then
 * the extension, then the content signature.
 */
#include "server/slots/form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/slots/multipart.hpp"

namespace kestrova::server {
namespace {

using namespace std::string_literals;

// kPng is 12 bytes: the eight-byte signature plus "IHDR". kJpeg is 4 bytes. These are the sizes
// that appear in the expected answers.
const std::string kPng = "\x89PNG\r\n\x1a\nIHDR"s;
const std::string kJpeg = "\xFF\xD8\xFF\xE0"s;

struct Part {
  std::string name;
  std::optional<std::string> file_name;
  std::string bytes;
  // An empty content_type means no Content-Type header is written for the part.
  std::string content_type = "";
};

// With close false, the closing delimiter is left out, so the last part never ends and the reader
// reports truncation.
std::string form_body(const std::vector<Part>& parts, bool close = true) {
  std::string body;
  for (const Part& p : parts) {
    body += "--bnd\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
    if (p.file_name) body += "; filename=\"" + *p.file_name + "\"";
    body += "\r\n";
    if (!p.content_type.empty()) body += "Content-Type: " + p.content_type + "\r\n";
    // The CR LF after the bytes belongs to the next delimiter, so the reader does not count it as
    // part data.
    body += "\r\n" + p.bytes + "\r\n";
  }
  if (close) body += "--bnd--\r\n";
  return body;
}

// The answer text of an upload body: "ok <slot>.<extension> <size>" or the refusal.
std::string outcome(const std::string& body, std::size_t limit = kUploadBodyLimit) {
  // The form acts as the reader's sink and collects the parts while the body is fed.
  UploadForm form;
  MultipartReader reader("bnd", form, limit);
  reader.feed(body);
  reader.finish();
  const auto checked = check_upload(form);
  // On refusal, the error carries the text returned to the client.
  if (!checked) return checked.error().text;
  return "ok " + checked->slot + "." + checked->extension + " " +
         std::to_string(checked->data.size());
}

// The slot is decoded by its charset and loses a leading byte-order mark, and the last slot part
// wins. A later file part replaces the data, even when it is empty. It replaces the extension only
// when its name has one. A part cut off by truncation still replaces the extension but not the
// data.
TEST(UploadForm, ChecksInOrderAndTakesTheLastCompletePart) {
  struct Case {
    std::string what;
    std::string body;
    std::string answer;
  };
  const std::string slot64(64, 's');
  const Case cases[] = {
      {"plain", form_body({{"slot", {}, "hero"}, {"file", "Photo.PNG", kPng}}), "ok hero.png 12"},
      {"file first", form_body({{"file", "a.jpeg", kJpeg}, {"slot", {}, "hero"}}),
       "ok hero.jpeg 4"},
      {"64 characters", form_body({{"slot", {}, slot64}, {"file", "a.png", kPng}}),
       "ok " + slot64 + ".png 12"},
      {"65 characters", form_body({{"slot", {}, slot64 + "s"}, {"file", "a.png", kPng}}),
       "Invalid or missing slot name"},
      {"empty slot", form_body({{"slot", {}, ""}, {"file", "a.png", kPng}}),
       "Invalid or missing slot name"},
      {"blank around", form_body({{"slot", {}, "hero "}, {"file", "a.png", kPng}}),
       "Invalid or missing slot name"},
      {"dot", form_body({{"slot", {}, "he.ro"}, {"file", "a.png", kPng}}),
       "Invalid or missing slot name"},
      {"non-ASCII", form_body({{"slot", {}, "h\xC3\xA9ro"}, {"file", "a.png", kPng}}),
       "Invalid or missing slot name"},
      {"no slot", form_body({{"file", "a.png", kPng}}), "Invalid or missing slot name"},
      {"slot with BOM", form_body({{"slot", {}, "\xEF\xBB\xBFhero"}, {"file", "a.png", kPng}}),
       "ok hero.png 12"},
      {"UTF-16 slot",
       form_body(
           {{"slot", {}, "h\0i\0"s, "text/plain; charset=utf-16le"}, {"file", "a.png", kPng}}),
       "ok hi.png 12"},
      {"last slot", form_body({{"slot", {}, "bad id"}, {"file", "a.png", kPng}, {"slot", {}, "b"}}),
       "ok b.png 12"},
      {"no file", form_body({{"slot", {}, "hero"}}), "No file uploaded"},
      {"empty file", form_body({{"slot", {}, "hero"}, {"file", "a.png", ""}}), "No file uploaded"},
      {"later empty file",
       form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng}, {"file", "b.png", ""}}),
       "No file uploaded"},
      {"other parts ignored",
       form_body({{"other", "x.gif", "GIF89a"}, {"slot", {}, "hero"}, {"file", "a.png", kPng}}),
       "ok hero.png 12"},
      {"no name", form_body({{"slot", {}, "hero"}, {"file", "image", kPng}}),
       "Unsupported file type"},
      {"only a dot", form_body({{"slot", {}, "hero"}, {"file", ".png", kPng}}),
       "Unsupported file type"},
      {"ends in dot", form_body({{"slot", {}, "hero"}, {"file", "photo.", kPng}}),
       "Unsupported file type"},
      {"bmp", form_body({{"slot", {}, "hero"}, {"file", "photo.bmp", kPng}}),
       "Unsupported file type"},
      {"file name not UTF-8", form_body({{"slot", {}, "hero"}, {"file", "\xFF.png", kPng}}),
       "Unsupported file type"},
      {"no file name", form_body({{"slot", {}, "hero"}, {"file", {}, kPng}}),
       "Unsupported file type"},
      {"PNG named jpg", form_body({{"slot", {}, "hero"}, {"file", "x.jpg", kPng}}),
       "File content does not match extension"},
      {"3-byte JPEG", form_body({{"slot", {}, "hero"}, {"file", "x.jpg", "\xFF\xD8\xFF"}}),
       "ok hero.jpg 3"},
      {"2-byte JPEG", form_body({{"slot", {}, "hero"}, {"file", "x.jpg", "\xFF\xD8"}}),
       "File content does not match extension"},
      {"second file wins",
       form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng}, {"file", "b.jpg", kJpeg}}),
       "ok hero.jpg 4"},
      {"first name's extension kept",
       form_body({{"slot", {}, "hero"}, {"file", "a.png", kJpeg}, {"file", "blob", kPng}}),
       "ok hero.png 12"},
      {"signature checks the data used",
       form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng}, {"file", "blob", kJpeg}}),
       "File content does not match extension"},
      {"SVG", form_body({{"slot", {}, "logo"}, {"file", "l.svg", "\n<svg/>"}}), "ok logo.svg 7"},
      {"truncated file part", form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng}}, false),
       "No file uploaded"},
      // The cut-off second part keeps the first part's data but has replaced the extension.
      {"cut-off part",
       form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng}, {"file", "b.jpg", kJpeg}}, false),
       "File content does not match extension"},
  };
  // Each case prints its short description on failure.
  for (const Case& c : cases) EXPECT_EQ(outcome(c.body), c.answer) << c.what;
}

// A limit equal to the body size lets everything through. The 11 bytes after the file data (CR LF
// plus "--bnd--\r\n") are fewer than 20, so the smaller limit falls inside the file part.
TEST(UploadForm, LimitReachedInsideTheFilePartLeavesNoFile) {
  const std::string big(64 * 1024, 'x');
  const std::string body = form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng + big}});
  EXPECT_EQ(outcome(body, body.size()), "ok hero.png " + std::to_string(kPng.size() + big.size()));
  EXPECT_EQ(outcome(body, body.size() - 20), "No file uploaded");
  // A file part complete before the limit counts, even when a later part runs into it.
  const std::string trailing =
      form_body({{"slot", {}, "hero"}, {"file", "a.png", kPng}, {"notes", {}, big}});
  // The cut falls inside the 64 KiB notes part, after the file part had already ended.
  EXPECT_EQ(outcome(trailing, trailing.size() - 100), "ok hero.png 12");
  // A slot part cut off by the limit leaves no slot.
  const std::string slot_last = form_body({{"file", "a.png", kPng}, {"slot", {}, "hero" + big}});
  // Here the slot part comes last, and the cut falls inside it.
  EXPECT_EQ(outcome(slot_last, slot_last.size() - 100), "Invalid or missing slot name");
}

}  // namespace
}  // namespace kestrova::server
