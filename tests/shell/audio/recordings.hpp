#pragma once
// What the recordings tests in the real window share: presenting the sample deck, and slide 0's
// recording as stored (meta.json and the file) and as the page decodes it.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_window.hpp"
#include "util/path_hash.hpp"

namespace kestrova::shell::testing {

// Slide 0's recording as stored and as the page decodes it.
struct StoredTake {
  std::string ext;  // meta.json's entry
  std::int64_t duration_ms = 0;
  std::uintmax_t bytes = 0;  // the file's size
  double file_seconds = -1;  // a WAV file's data size over its byte rate; -1 for other files
  double seconds = 0;        // decoded by the page's AudioContext
  std::string decoded;       // the page's answer, for messages

  std::string describe() const {
    return decoded + " file seconds " + std::to_string(file_seconds) + " duration_ms " +
           std::to_string(duration_ms);
  }
};

// The seconds of audio a WAV file holds, from its header: the data chunk's size over the format
// chunk's byte rate; -1 when the file is no WAV file.
inline double wav_seconds(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return -1;
  std::uint32_t byte_rate = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
    const std::string id = bytes.substr(at, 4);
    if (id == "fmt " && at + 20 <= bytes.size()) byte_rate = u32(at + 16);
    if (id == "data" && byte_rate > 0) return static_cast<double>(u32(at + 4)) / byte_rate;
  }
  return -1;
}

// The take's stored length and the audio its file holds agree, however loaded the machine was
// while it was recorded.
constexpr double kAgreementMs = 100;
inline void expect_length_agrees(const StoredTake& take) {
  EXPECT_NEAR(take.file_seconds * 1000, static_cast<double>(take.duration_ms), kAgreementMs)
      << take.describe();
  EXPECT_NEAR(take.seconds * 1000, static_cast<double>(take.duration_ms), kAgreementMs)
      << take.describe();
}

// The sample deck in the main window's presenter view (presented now unless it is shown already).
struct PresentedSample {
  std::string file_json;  // the deck's path as the page has it, as JSON text; empty on failure
  std::filesystem::path folder;  // its recordings folder
};

inline PresentedSample present_sample() {
  WebKitWebView* view = AppWindow::view();
  if (AppWindow::eval(view, "return location.pathname;") != "\"/present\"") {
    if (!AppWindow::click("byText('Try a Sample')")) return {};
    if (AppWindow::wait_for(view, "return location.pathname;", "\"/present\"") != "\"/present\"")
      return {};
  }
  const std::string file =
      AppWindow::eval(view, "return new URLSearchParams(location.search).get('file');");
  if (!file.starts_with('"')) return {};
  const std::string deck = boost::json::parse(file).as_string().c_str();
  return {file, AppWindow::home() / ".kestrova" / "audio" / util::file_path_hash(deck)};
}

// Slide 0's entry in meta.json and its file.
inline StoredTake stored_entry(const PresentedSample& deck) {
  namespace json = boost::json;
  StoredTake take;
  std::ifstream meta_file(deck.folder / "meta.json");
  const std::string meta_text((std::istreambuf_iterator<char>(meta_file)), {});
  boost::system::error_code ec;
  const json::value meta = json::parse(meta_text, ec);
  const json::object* slide = nullptr;
  if (!ec && meta.is_object()) {
    if (const auto* slides = meta.as_object().if_contains("slides"); slides && slides->is_object())
      if (const auto* entry = slides->as_object().if_contains("0"); entry && entry->is_object())
        slide = &entry->as_object();
  }
  EXPECT_NE(slide, nullptr) << meta_text;
  if (slide == nullptr) return take;
  take.ext = slide->at("ext").as_string().c_str();
  take.duration_ms = slide->at("duration_ms").to_number<std::int64_t>();
  std::error_code size_ec;
  take.bytes = std::filesystem::file_size(deck.folder / ("0." + take.ext), size_ec);
  EXPECT_FALSE(size_ec) << size_ec.message();
  if (take.ext == "wav") take.file_seconds = wav_seconds(deck.folder / "0.wav");
  return take;
}

// Slide 0's entry in meta.json, its file, and the file decoded by the page.
inline StoredTake stored_take(const PresentedSample& deck) {
  namespace json = boost::json;
  StoredTake take = stored_entry(deck);
  if (take.ext.empty()) return take;
  take.decoded = AppWindow::eval(
      AppWindow::view(),
      "const r = await window.__KESTROVA_BRIDGE__.invoke('load_audio', {filePath: " +
          deck.file_json +
          ", slideIndex: 0});"
          "const bytes = Uint8Array.from(atob(r.data), (c) => c.charCodeAt(0));"
          "const context = new AudioContext();"
          "try { const audio = await context.decodeAudioData(bytes.buffer);"
          "  return {ext: r.ext, seconds: audio.duration, channels: audio.numberOfChannels}; }"
          "finally { await context.close(); }");
  boost::system::error_code ec;
  const json::value audio = json::parse(take.decoded, ec);
  EXPECT_TRUE(!ec && audio.is_object()) << take.decoded;
  if (ec || !audio.is_object()) return take;
  EXPECT_EQ(audio.at("ext").as_string(), take.ext);
  take.seconds = audio.at("seconds").to_number<double>();
  return take;
}

}  // namespace kestrova::shell::testing
