// The pure rules and records: the extension rule, the size limit on the Base64 text, and meta.json
// read and written.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_meta.hpp"
#include "audio/audio_rules.hpp"
#include "util/json.hpp"

namespace kestrova::audio {
namespace {

constexpr const char* kTooLarge = "Audio data exceeds maximum allowed size (100 MB)";

TEST(ExtRuleTest, LettersAndDigitsOnly) {
  for (const char* ext : {"webm", "mp4", "ogg", "wav", "WAV", "m4a", "3gp", "x"}) {
    EXPECT_TRUE(is_valid_ext(ext)) << ext;
  }
  for (const char* ext : {"", ".webm", "we.bm", "../x", "a/b", "a\\b", "web m", "webm\n",
                          "w\xc3\xa9"
                          "bm",
                          "-", "_"}) {
    EXPECT_FALSE(is_valid_ext(ext)) << ext;
  }
  EXPECT_FALSE(is_valid_ext(std::string("we\0bm", 5)));
}

// The texts here are made, never recorded: from the length alone an oversized text is refused
// before its symbols are looked at, so one that is not Base64 at all gets the size error too.
TEST(AudioLimitTest, RefusedFromTheLengthBeforeDecoding) {
  const std::size_t groups_for_limit = (kMaxAudioBytes + 2) / 3;  // the last group holds one byte
  ASSERT_EQ(groups_for_limit * 3 - 2, kMaxAudioBytes);
  const std::size_t length = groups_for_limit * 4;

  std::string text(length, '*');
  auto refused = decode_audio_data(text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kTooLarge);

  // Same length, valid, one byte over: "AAA=" ends the text.
  text.assign(length - 1, 'A');
  text += '=';
  refused = decode_audio_data(text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kTooLarge);

  // Exactly the limit.
  text[length - 2] = '=';
  auto accepted = decode_audio_data(text);
  ASSERT_TRUE(accepted) << accepted.error().text;
  EXPECT_EQ(accepted->size(), kMaxAudioBytes);
}

TEST(AudioLimitTest, DecoderFaultsBelowTheLimit) {
  EXPECT_EQ(decode_audio_data("Zg").error().text,
            "Failed to decode audio data: invalid length 2, not a multiple of 4");
  EXPECT_EQ(decode_audio_data("Zm9v\n").error().text,
            "Failed to decode audio data: invalid length 5, not a multiple of 4");
  EXPECT_EQ(decode_audio_data("").value(), "");
  EXPECT_EQ(decode_audio_data("Zm9v").value(), "foo");
}

TEST(AudioMetaTest, WrittenInKeyOrder) {
  AudioMeta meta{"/d/talk.html", {}};
  EXPECT_EQ(util::to_pretty_json(audio_meta_json(meta)),
            "{\n  \"file_path\": \"/d/talk.html\",\n  \"slides\": {}\n}");
  meta.slides["3"] = SlideAudioInfo{1500, "2026-03-01T09:30:00Z", "wav"};
  EXPECT_EQ(util::to_pretty_json(audio_meta_json(meta)),
            "{\n  \"file_path\": \"/d/talk.html\",\n  \"slides\": {\n    \"3\": {\n"
            "      \"duration_ms\": 1500,\n      \"recorded_at\": \"2026-03-01T09:30:00Z\",\n"
            "      \"ext\": \"wav\"\n    }\n  }\n}");
  EXPECT_EQ(util::to_json(slides_json(meta.slides)),
            R"({"3":{"duration_ms":1500,"recorded_at":"2026-03-01T09:30:00Z","ext":"wav"}})");
}

TEST(AudioMetaTest, ReadsAnyKeyOrderAndSkipsUnknownKeys) {
  auto meta = read_audio_meta(
      R"({"extra": [1], "slides": {"0": {"ext": "ogg", "recorded_at": "r", "x": null,
         "duration_ms": 18446744073709551615}, "7": {"duration_ms": 0, "recorded_at": "s"}},
         "file_path": "/d/a.html"})");
  ASSERT_TRUE(meta) << meta.error().text;
  EXPECT_EQ(meta->file_path, "/d/a.html");
  ASSERT_EQ(meta->slides.size(), 2u);
  EXPECT_EQ(meta->slides["0"].duration_ms, 18446744073709551615u);
  EXPECT_EQ(meta->slides["0"].ext, "ogg");
  EXPECT_EQ(meta->slides["0"].recorded_at, "r");
  EXPECT_EQ(meta->slides["7"].ext, "webm");  // missing: the recorder's default
}

TEST(AudioMetaTest, BrokenMetaIsAParseFailure) {
  const auto slide = [](const std::string& fields) {
    return R"({"file_path": "/d", "slides": {"1": {)" + fields + "}}}";
  };
  const struct {
    std::string text;
    std::string error;  // the start of it
  } cases[] = {
      {slide(R"("recorded_at": "r", "ext": "webm")"), "missing field `duration_ms`"},
      {slide(R"("duration_ms": 1, "ext": "webm")"), "missing field `recorded_at`"},
      {slide(R"("duration_ms": -1, "recorded_at": "r")"), "invalid value: integer `-1`"},
      {slide(R"("duration_ms": 1.0, "recorded_at": "r")"), "invalid type: floating point `1.0`"},
      {slide(R"("duration_ms": "1", "recorded_at": "r")"), "invalid type: string \"1\""},
      {slide(R"("duration_ms": 1, "recorded_at": 5)"), "invalid type: integer `5`"},
      {slide(R"("duration_ms": 1, "recorded_at": "r", "ext": null)"), "invalid type: null"},
      {slide(R"("duration_ms": 1, "recorded_at": "r", "duration_ms": 2)"), "duplicate key"},
      // A stored extension becomes part of a path, so it is held to the same rule as a new one.
      {slide(R"("duration_ms": 1, "recorded_at": "r", "ext": "../../x")"),
       "invalid value: string \"../../x\", expected an extension"},
      {slide(R"("duration_ms": 1, "recorded_at": "r", "ext": "")"), "invalid value: string \"\""},
      {slide(R"("duration_ms": 1, "recorded_at": "r", "ext": "a/b")"), "invalid value"},
      {R"({"file_path": "/d", "slides": {"1": []}})", "invalid type: sequence"},
      {R"({"file_path": "/d", "slides": []})", "invalid type: sequence, expected a map"},
      {R"({"file_path": "/d"})", "missing field `slides`"},
      {R"({"slides": {}})", "missing field `file_path`"},
      {R"({"file_path": 1, "slides": {}})", "invalid type: integer `1`"},
      {R"({"file_path": "/d", "slides": {}, "slides": {}})", "duplicate key"},
      {R"([])", "invalid type: sequence"},
      {R"({"file_path": "/d", "slides": {})", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto meta = read_audio_meta(c.text);
    ASSERT_FALSE(meta) << c.text;
    EXPECT_TRUE(meta.error().text.starts_with(c.error)) << c.text << "\n" << meta.error().text;
  }
}

}  // namespace
}  // namespace kestrova::audio
