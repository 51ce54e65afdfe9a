/*
 * Tests for the streaming multipart/form-data reader and the boundary parser. A Recorder sink
 * turns each part_begin, part_data and part_end callback into text in a log. read_in_chunks feeds
 * a body to MultipartReader in pieces split at given offsets, calls finish, and returns the log,
 * the final status and the data of any part left open. The tests compare whole logs to show that
 * chunk cuts, preamble and epilogue, truncated or malformed input, and the byte limit each produce
 * the expected events and status.
 */
#include "server/slots/multipart.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::server {
namespace {

using namespace std::string_literals;

// Writes every event as a line of text, so a whole reading can be compared at once.
class Recorder final : public MultipartSink {
 public:
  // Absent header fields are logged as "-", so a missing name can be told apart from an empty one.
  void part_begin(const PartHeaders& h) override {
    log += "begin name=" + h.name.value_or("-") + " file=" + h.file_name.value_or("-") +
           " type=" + h.content_type.value_or("-") + "\n";
    in_part = true;
  }
  // Bytes are appended across calls because the reader may hand over one part's data in several
  // pieces, split at any chunk cut.
  void part_data(std::string_view bytes) override { data.append(bytes); }
  void part_end() override {
    // Data is logged only when a part ends, so a part that never ends leaves its bytes in data for
    // Outcome::unfinished to report.
    log += "data=" + data + "\nend\n";
    data.clear();
    in_part = false;
  }
  std::string log;
  std::string data;
  bool in_part = false;
};

struct Outcome {
  std::string log;
  MultipartStatus status;
  std::string unfinished;  // data of a part that never ended
};

// The cuts are absolute, ascending offsets no greater than the body size. For example, cuts {3,
// 10} feed [0,3), then [3,10), then [10,end). A repeated cut feeds an empty piece. finish runs
// after the last piece, so the status reflects the end of input.
Outcome read_in_chunks(std::string_view body, const std::vector<std::size_t>& cuts,
                       std::size_t limit = kUploadBodyLimit, std::string_view boundary = "XyZ") {
  Recorder sink;
  MultipartReader reader(boundary, sink, limit);
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    reader.feed(body.substr(at, cut - at));
    at = cut;
  }
  reader.feed(body.substr(at));
  reader.finish();
  // sink.data holds only the bytes of a part still open, because part_end clears it.
  return {sink.log, reader.status(), sink.data};
}

Outcome read_whole(std::string_view body, std::size_t limit = kUploadBodyLimit) {
  return read_in_chunks(body, {}, limit);
}

// Two parts; the file's bytes hold a CR LF, a partial delimiter and a NUL byte.
const std::string kBody =
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"slot\"\r\n"
    "\r\n"
    "hero\r\n"
    "--XyZ\r\n"
    "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
    "Content-Type: image/png\r\n"
    "\r\n"
    "\x89PNG\r\n--Xy\r\n-\0z"s
    "\r\n"
    "--XyZ--\r\n";

// The "--Xy" and the NUL stay in the file's data, since only a CR LF followed by the full "--XyZ"
// ends a part. The CR LF before the delimiter is not data.
const std::string kLog =
    "begin name=slot file=- type=-\n"
    "data=hero\nend\n"
    "begin name=file file=a.png type=image/png\n"
    "data=\x89PNG\r\n--Xy\r\n-\0z"s
    "\nend\n";

TEST(MultipartReader, ReadsTheSamePartsWhereverTheChunksAreCut) {
  const Outcome whole = read_whole(kBody);
  EXPECT_EQ(whole.status, MultipartStatus::complete);
  EXPECT_EQ(whole.log, kLog);
  // The cut runs from 0 to the full size inclusive, so empty first and last pieces are covered.
  // The inner loop adds a second cut every 7 bytes, and the ASSERT stops at the first failing
  // pair.
  for (std::size_t cut = 0; cut <= kBody.size(); ++cut) {
    const Outcome two = read_in_chunks(kBody, {cut});
    EXPECT_EQ(two.status, MultipartStatus::complete) << "cut at " << cut;
    EXPECT_EQ(two.log, kLog) << "cut at " << cut;
    for (std::size_t second = cut; second <= kBody.size(); second += 7) {
      ASSERT_EQ(read_in_chunks(kBody, {cut, second}).log, kLog) << cut << " " << second;
    }
  }
  std::vector<std::size_t> every_byte;
  // Cuts at every offset from 1 to size-1 feed the body one byte at a time.
  for (std::size_t i = 1; i < kBody.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(read_in_chunks(kBody, every_byte).log, kLog);
}

// "-- XyZ" inside the preamble is no delimiter. Blanks may follow a delimiter before its CR LF,
// and header and parameter names match in any case. Everything after "--XyZ--" is ignored,
// including a further delimiter.
TEST(MultipartReader, SkipsPreambleEpilogueAndTransportPadding) {
  const std::string body =
      "This is the preamble, -- XyZ.\r\n"
      "--XyZ \t\r\n"
      "content-disposition: form-data; NAME=slot\r\n"
      "\r\n"
      "one\r\n"
      "--XyZ\r\n"
      "\r\n"  // a part without headers
      "two\r\n"
      "--XyZ--  and the epilogue\r\n--XyZ\r\nignored";
  const Outcome out = read_whole(body);
  EXPECT_EQ(out.status, MultipartStatus::complete);
  EXPECT_EQ(out.log,
            "begin name=slot file=- type=-\ndata=one\nend\n"
            "begin name=- file=- type=-\ndata=two\nend\n");
}

// Input that ends before the closing delimiter is truncated. A header line without a colon, a
// header name with a space, a control byte in a value, bare LF line endings, or a delimiter
// followed by other bytes is malformed. Parts finished before the error are still logged.
TEST(MultipartReader, ReportsTruncatedAndMalformedBodies) {
  struct Case {
    std::string body;
    MultipartStatus status;
    std::string log;
    std::string unfinished;
  };
  // Because this body has no trailing CR LF, its part stays open. The expected empty unfinished
  // data shows that "hero" had not yet reached the sink when the input ended.
  const std::string slot = "--XyZ\r\nContent-Disposition: form-data; name=slot\r\n\r\nhero";
  const Case cases[] = {
      {"", MultipartStatus::truncated, "", ""},
      {"no delimiter at all", MultipartStatus::truncated, "", ""},
      {slot, MultipartStatus::truncated, "begin name=slot file=- type=-\n", ""},
      {slot + "\r\n--XyZ", MultipartStatus::truncated,
       "begin name=slot file=- type=-\ndata=hero\nend\n", ""},
      {"--XyZ\r\nContent-Disposition: form-data; name=slot\r\n", MultipartStatus::truncated, "",
       ""},
      {"--XyZ\r\nno colon here\r\n\r\nx\r\n--XyZ--", MultipartStatus::malformed, "", ""},
      {"--XyZ\r\nBad Name: x\r\n\r\nx\r\n--XyZ--", MultipartStatus::malformed, "", ""},
      {"--XyZ\r\nX: a\x01z\r\n\r\nx\r\n--XyZ--", MultipartStatus::malformed, "", ""},
      {"--XyZ\nContent-Disposition: form-data; name=slot\n\nx\n--XyZ--", MultipartStatus::malformed,
       "", ""},
      {slot + "\r\n--XyZjunk\r\n", MultipartStatus::malformed,
       "begin name=slot file=- type=-\ndata=hero\nend\n", ""},
      {slot + "\r\n--XyZ-x", MultipartStatus::malformed,
       "begin name=slot file=- type=-\ndata=hero\nend\n", ""},
  };
  for (const Case& c : cases) {
    const Outcome out = read_whole(c.body);
    EXPECT_EQ(out.status, c.status) << c.body;
    EXPECT_EQ(out.log, c.log) << c.body;
    EXPECT_EQ(out.unfinished, c.unfinished) << c.body;
  }
}

// The limit counts every byte fed to the reader, including delimiters and headers, not just part
// data.
TEST(MultipartReader, CountsEveryBodyByteAgainstTheLimit) {
  // Exactly at the limit is fine.
  EXPECT_EQ(read_whole(kBody, kBody.size()).status, MultipartStatus::complete);
  // The closing delimiter is complete before the limit; the rest is epilogue.
  EXPECT_EQ(read_whole(kBody, kBody.size() - 2).status, MultipartStatus::complete);

  // Reached inside the file part: the slot part counts, the file part never ends.
  const std::size_t inside_file = kBody.find("\x89PNG") + 2;
  // Whatever the split point, the reader must stop at the same byte.
  for (std::size_t cut = 0; cut <= kBody.size(); cut += 5) {
    Recorder sink;
    MultipartReader reader("XyZ", sink, inside_file);
    reader.feed(std::string_view(kBody).substr(0, cut));
    reader.feed(std::string_view(kBody).substr(cut));
    EXPECT_EQ(reader.status(), MultipartStatus::too_large);
    // bytes_read equals the limit exactly, so bytes are taken up to the limit and no further.
    EXPECT_EQ(reader.bytes_read(), inside_file);
    EXPECT_EQ(sink.log,
              "begin name=slot file=- type=-\ndata=hero\nend\n"
              "begin name=file file=a.png type=image/png\n");
    // At most the two file bytes before the limit reached the sink, and part_end was never called
    // for the file part.
    EXPECT_TRUE(sink.data.size() <= 2);
    // Nothing more is taken once the limit stopped the reading.
    EXPECT_EQ(reader.feed("more"), MultipartStatus::too_large);
    EXPECT_EQ(reader.finish(), MultipartStatus::too_large);
    EXPECT_EQ(reader.bytes_read(), inside_file);
  }
}

// Parameters may come in any order, and a semicolon inside quotes does not split them. Backslash
// escapes are undone, and parameter names match in any case. An empty filename stays an empty
// string, not nullopt. filename* is not taken as filename. With a repeated name, the first value
// is kept.
TEST(MultipartReader, ReadsContentDispositionParameters) {
  struct Case {
    std::string disposition;
    std::optional<std::string> name;
    std::optional<std::string> file_name;
  };
  const Case cases[] = {
      {"form-data; name=\"file\"; filename=\"a.png\"", "file", "a.png"},
      {"form-data;name=file;filename=a.png", "file", "a.png"},
      {"form-data; filename=\"x;y.png\"; name=\"file\"", "file", "x;y.png"},
      {"form-data; name=\"file\"; filename=\"say \\\"hi\\\".gif\"", "file", "say \"hi\".gif"},
      {"form-data; NAME=\"slot\"; FileName=\"\"", "slot", ""},
      {"form-data; name=\"file\"; filename*=UTF-8''a.png", "file", std::nullopt},
      {"form-data; name=\"file\"; name=\"other\"", "file", std::nullopt},
      {"form-data", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    struct Capture final : MultipartSink {
      void part_begin(const PartHeaders& h) override { headers = h; }
      void part_data(std::string_view) override {}
      void part_end() override {}
      PartHeaders headers;
    } sink;
    // The limit argument is left out here, and the boundary is "b".
    MultipartReader reader("b", sink);
    // No finish call follows, yet the status is already complete after "--b--" with no trailing CR
    // LF.
    reader.feed("--b\r\nContent-Disposition: " + c.disposition + "\r\n\r\nx\r\n--b--");
    EXPECT_EQ(reader.status(), MultipartStatus::complete) << c.disposition;
    EXPECT_EQ(sink.headers.name, c.name) << c.disposition;
    EXPECT_EQ(sink.headers.file_name, c.file_name) << c.disposition;
  }
}

// The media type must be exactly multipart/form-data, in any case, and the first boundary
// parameter wins. A quoted value may hold spaces, colons and question marks. An empty, missing or
// unclosed value gives nullopt, as does an unquoted value with a space.
TEST(FormDataBoundary, AcceptsOnlyFormDataWithABoundary) {
  struct Case {
    std::string_view content_type;
    std::optional<std::string> boundary;
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=abc", "abc"},
      {"Multipart/Form-Data; BOUNDARY=abc", "abc"},
      {"multipart/form-data;boundary=----WebKitFormBoundary7MA4YWxk",
       "----WebKitFormBoundary7MA4YWxk"},
      {"multipart/form-data; boundary=\"a b:c?\"", "a b:c?"},
      {"multipart/form-data; charset=utf-8; boundary=abc", "abc"},
      {"multipart/form-data; boundary=abc; boundary=def", "abc"},
      {"multipart/form-data; boundary=abc;", "abc"},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"multipart/form-data; boundary=\"\"", std::nullopt},
      {"multipart/form-data; boundary", std::nullopt},
      {"multipart/form-data; boundary=\"abc", std::nullopt},
      {"multipart/form-data; boundary=a b", std::nullopt},
      {"multipart/mixed; boundary=abc", std::nullopt},
      {"multipart/form-dataX; boundary=abc", std::nullopt},
      {"application/x-www-form-urlencoded", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(form_data_boundary(c.content_type), c.boundary) << c.content_type;
  }
}

}  // namespace
}  // namespace kestrova::server
