// The recording commands through the command table: what they store, what they answer, and what a
// failure leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "audio/audio_rules.hpp"
#include "audio/audio_store.hpp"
#include "audio_fixture.hpp"
#include "support/file_limit.hpp"
#include "util/base64.hpp"
#include "util/json.hpp"

namespace kestrova::audio::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

using Names = std::vector<std::string>;

// Error answers carry a JSON string, which is unquoted here; any other answer, such as null or an
// object, comes back as its raw JSON.
std::string text_of(const ipc::Answer& answer) {
  const json::value value = util::parse_json(answer.json).value();
  return value.is_string() ? std::string(value.get_string()) : answer.json;
}

// The meta.json text with every "recorded_at" value replaced by "T".
std::string without_times(const std::string& meta) {
  // Only the UTC form YYYY-MM-DDThh:mm:ssZ is matched; a time in another form stays in the text
  // and makes the comparison fail.
  static const std::regex time(R"("recorded_at": "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z")");
  return std::regex_replace(meta, time, R"("recorded_at": "T")");
}

class AudioCommandsTest : public AudioTest {};

TEST_F(AudioCommandsTest, SaveLoadListRoundTrip) {
  // Thirteen bytes with a NUL and 0xFF among them, so the length is given explicitly; they check
  // that binary data survives Base64 and the file.
  const std::string bytes("RIFF\0\x01\xff audio", 13);
  ASSERT_TRUE(save(2, bytes, "webm", 1500).ok);
  ASSERT_TRUE(save(0, "", "ogg", 0).ok);  // an empty recording is still a recording

  // meta.json is written beside the recordings, each recording named by its slide index and its
  // extension.
  EXPECT_EQ(names(folder()), (Names{"0.ogg", "2.webm", "meta.json"}));
  EXPECT_EQ(read(folder() / "2.webm"), bytes);
  EXPECT_EQ(read(folder() / "0.ogg"), "");
  struct stat info {};
  ASSERT_EQ(::stat((folder() / "2.webm").c_str(), &info), 0);
  // Only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  // meta.json is indented by two blanks, keys the slides by their index as text, and lists slide 0
  // before slide 2 although 2 was saved first; each entry has duration_ms, recorded_at and ext in
  // that order.
  EXPECT_EQ(without_times(read(folder() / "meta.json").value()),
            "{\n  \"file_path\": \"" + deck() +
                "\",\n  \"slides\": {\n"
                "    \"0\": {\n      \"duration_ms\": 0,\n      \"recorded_at\": \"T\",\n"
                "      \"ext\": \"ogg\"\n    },\n"
                "    \"2\": {\n      \"duration_ms\": 1500,\n      \"recorded_at\": \"T\",\n"
                "      \"ext\": \"webm\"\n    }\n  }\n}");

  const ipc::Answer loaded = call("load_audio", {{"filePath", deck()}, {"slideIndex", 2}});
  EXPECT_TRUE(loaded.ok);
  // load_audio answers compact JSON: the recording in Base64 and its extension.
  EXPECT_EQ(loaded.json, R"({"data":")" + util::encode_base64(bytes) + R"(","ext":"webm"})");
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 0}}).json,
            R"({"data":"","ext":"ogg"})");

  const ipc::Answer listed = call("list_audio_slides", {{"filePath", deck()}});
  EXPECT_TRUE(listed.ok);
  // list_audio_slides answers the slides of meta.json as compact JSON, with the time in the UTC
  // form the pattern checks.
  EXPECT_TRUE(std::regex_match(
      listed.json,
      std::regex(
          R"(\{"0":\{"duration_ms":0,"recorded_at":"\d{4}-\d\d-\d\dT[\d:]{8}Z","ext":"ogg"\},)"
          R"("2":\{"duration_ms":1500,"recorded_at":"[^"]+Z","ext":"webm"\}\})")))
      << listed.json;

  // Another spelling of the deck's path is another deck.
  EXPECT_EQ(call("list_audio_slides", {{"filePath", root().string() + "/decks//talk.html"}}).json,
            "{}");
}

TEST_F(AudioCommandsTest, NeverRecordedSlide) {
  // A slide never recorded loads as empty data with the extension webm, not as an error.
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 4}}).json,
            R"({"data":"","ext":"webm"})");
  EXPECT_EQ(call("list_audio_slides", {{"filePath", deck()}}).json, "{}");
  const ipc::Answer exported =
      call("export_audio",
           {{"filePath", deck()}, {"slideIndex", 4}, {"destPath", (root() / "out.webm").string()}});
  EXPECT_FALSE(exported.ok);
  EXPECT_EQ(text_of(exported), "No audio recording found for this slide");
  // delete_all_audio with nothing to delete still succeeds, answering null.
  EXPECT_EQ(call("delete_all_audio", {{"filePath", deck()}}).json, "null");
  // Reading creates nothing.
  EXPECT_FALSE(fs::exists(root() / "home" / ".kestrova"));
  // The failed export did not create its destination.
  EXPECT_FALSE(fs::exists(root() / "out.webm"));
}

TEST_F(AudioCommandsTest, ANewExtensionReplacesTheOldFile) {
  ASSERT_TRUE(save(2, "first", "webm").ok);
  // Saving with another extension removed 2.webm, so the slide keeps one file.
  ASSERT_TRUE(save(2, "second", "wav", 900).ok);
  EXPECT_EQ(names(folder()), (Names{"2.wav", "meta.json"}));
  EXPECT_EQ(read(folder() / "2.wav"), "second");
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 2}}).json,
            R"({"data":")" + util::encode_base64("second") + R"(","ext":"wav"})");

  // The same extension again overwrites the file and renews the time.
  write(folder() / "meta.json",
        R"({"file_path": "old", "slides": {"2": {"duration_ms": 1, "recorded_at": )"
        R"("2000-01-01T00:00:00Z", "ext": "wav"}}})");
  ASSERT_TRUE(save(2, "third", "wav", 700).ok);
  EXPECT_EQ(names(folder()), (Names{"2.wav", "meta.json"}));
  EXPECT_EQ(read(folder() / "2.wav"), "third");
  const std::string meta = read(folder() / "meta.json").value();
  // The old time and the wrong file_path written above are both replaced by the save.
  EXPECT_EQ(meta.find("2000-01-01"), std::string::npos) << meta;
  EXPECT_NE(meta.find("\"file_path\": \"" + deck() + "\""), std::string::npos) << meta;
  EXPECT_NE(meta.find("\"duration_ms\": 700"), std::string::npos) << meta;

  // Extensions are compared exactly: "WAV" is another file.
  ASSERT_TRUE(save(2, "fourth", "WAV").ok);
  // The save as WAV also removed 2.wav, so the old file goes by slide, not by extension.
  EXPECT_EQ(names(folder()), (Names{"2.WAV", "meta.json"}));
}

TEST_F(AudioCommandsTest, RefusedInputWritesNothing) {
  const struct {
    std::string audio_base64;
    std::string ext;
    std::string error;
  } cases[] = {
      {"Zm9v", "", invalid_ext_text()},
      {"Zm9v", "../../x", invalid_ext_text()},
      {"Zm9v", "a/b", invalid_ext_text()},
      {"Zm9v", ".webm", invalid_ext_text()},
      {"Zm9v", "we.bm", invalid_ext_text()},
      // The extension is checked before the data is looked at.
      {"Zg", "../x", invalid_ext_text()},
      {"Zg", "webm", "Failed to decode audio data: invalid length 2, not a multiple of 4"},
      {"Zm9v\n", "webm", "Failed to decode audio data: invalid length 5, not a multiple of 4"},
      {"Zh==", "webm",
       "Failed to decode audio data: invalid last symbol 'h' (byte 104) at offset 1: its spare "
       "bits are not zero"},
      {"Zm-_", "webm", "Failed to decode audio data: invalid symbol '-' (byte 45) at offset 2"},
  };
  // save_audio is called with the Base64 text as given, so texts that save() would never produce
  // can be sent.
  for (const auto& c : cases) {
    const ipc::Answer answer = call("save_audio", {{"filePath", deck()},
                                                   {"slideIndex", 1},
                                                   {"audioBase64", c.audio_base64},
                                                   {"durationMs", 10},
                                                   {"ext", c.ext}});
    EXPECT_FALSE(answer.ok) << c.ext;
    EXPECT_EQ(text_of(answer), c.error);
  }
  // No refused save created the audio folder, and no file x appeared under the scratch root.
  EXPECT_FALSE(fs::exists(audio_root()));
  EXPECT_FALSE(fs::exists(root() / "x"));
}

TEST_F(AudioCommandsTest, ArgumentsAreDecodedInOrder) {
  const json::object full{{"filePath", deck()},
                          {"slideIndex", 1},
                          {"audioBase64", "Zm9v"},
                          {"durationMs", 10},
                          {"ext", "webm"}};
  // without and with copy the valid arguments and change one key, so most cases differ from a
  // valid call in one place.
  const auto without = [&](const char* key) {
    json::object args = full;
    args.erase(key);
    return args;
  };
  const auto with = [&](const char* key, json::value value) {
    json::object args = full;
    args[key] = std::move(value);
    return args;
  };
  // A call with only ext is refused for filePath, the first argument; a negative duration, a
  // fractional or text index, a null Base64 and the key spelled file_path are refused as well.
  const struct {
    const char* command;
    json::object args;
    std::string error;  // the start of it
  } cases[] = {
      {"save_audio", without("ext"),
       "invalid args `ext` for command `save_audio`: command save_audio missing required key ext"},
      {"save_audio", json::object{{"ext", "webm"}},
       "invalid args `filePath` for command `save_audio`: command save_audio missing required key "
       "filePath"},
      {"save_audio", with("durationMs", -1),
       "invalid args `durationMs` for command `save_audio`: "},
      {"save_audio", with("slideIndex", 1.5),
       "invalid args `slideIndex` for command `save_audio`: "},
      {"save_audio", with("audioBase64", nullptr),
       "invalid args `audioBase64` for command `save_audio`: "},
      {"load_audio",
       {{"filePath", deck()}},
       "invalid args `slideIndex` for command `load_audio`: command load_audio missing required "
       "key slideIndex"},
      {"delete_audio",
       {{"filePath", deck()}, {"slideIndex", "1"}},
       "invalid args `slideIndex` for command `delete_audio`: "},
      {"delete_all_audio",
       {{"file_path", deck()}},
       "invalid args `filePath` for command `delete_all_audio`: "},
      {"list_audio_slides", {{"filePath", 3}}, "invalid args `filePath` for command "},
      {"export_audio",
       {{"filePath", deck()}, {"slideIndex", 1}},
       "invalid args `destPath` for command `export_audio`: command export_audio missing required "
       "key destPath"},
  };
  // The cases give the full error only for a missing key; for the others only the start up to the
  // colon is compared.
  for (const auto& c : cases) {
    const ipc::Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_TRUE(text_of(answer).starts_with(c.error)) << answer.json;
  }
  // No refused call created the audio folder.
  EXPECT_FALSE(fs::exists(audio_root()));
}

TEST_F(AudioCommandsTest, SizeLimitIsExact) {
  // Symbols for the fewest whole groups that hold kMaxAudioBytes bytes; with "==" at the end the
  // last group gives one byte. For a limit of 7 this is 12 symbols, 9 − 2 = 7 bytes; the ASSERT
  // checks that the limit leaves exactly one byte in its last group.
  const std::size_t length = (kMaxAudioBytes + 2) / 3 * 4;
  std::string text(length - 2, 'A');
  text += "==";
  ASSERT_EQ(util::base64_decoded_size(text), kMaxAudioBytes);
  const auto save_text = [&](std::uint64_t slide) {
    return call("save_audio", {{"filePath", deck()},
                               {"slideIndex", slide},
                               {"audioBase64", text},
                               {"durationMs", 1},
                               {"ext", "webm"}});
  };

  const ipc::Answer stored = save_text(0);
  ASSERT_TRUE(stored.ok) << stored.json;
  EXPECT_EQ(fs::file_size(folder() / "0.webm"), kMaxAudioBytes);

  // One "=" less gives 8 bytes for the limit of 7 above, one over; 'A' has no spare bits set, so
  // the text stays valid and only its size is refused.
  text[length - 2] = 'A';  // one byte more
  const ipc::Answer refused = save_text(1);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(text_of(refused), "Audio data exceeds maximum allowed size (100 MB)");
  // The refusal wrote neither 1.webm nor an entry for slide 1.
  EXPECT_EQ(names(folder()), (Names{"0.webm", "meta.json"}));
  EXPECT_EQ(call("list_audio_slides", {{"filePath", deck()}}).json.find("\"1\""),
            std::string::npos);
}

// A failed write leaves the slide's earlier recording, with its extension, and its entry as they
// were. The writes are made to fail by a limit on file sizes, in a child process.
TEST_F(AudioCommandsTest, FailedWritesKeepTheEarlierRecording) {
  ASSERT_TRUE(save(2, "earlier", "webm", 1500).ok);
  const std::string meta_before = read(folder() / "meta.json").value();

  // The new recording is small enough, meta.json is not.
  const std::string meta_failure = test::in_child_with_file_limit(64, [this] {
    auto saved = save_audio(deck(), 2, util::encode_base64("later"), 900, "wav");
    return saved ? std::string("saved") : saved.error().text;
  });
  // os error 27 is EFBIG, the error a write past the size limit gets.
  EXPECT_EQ(meta_failure, "Failed to write audio meta: File too large (os error 27)");
  EXPECT_EQ(read(folder() / "2.webm"), "earlier");
  // meta.json is unchanged, so it gained no entry for the wav file.
  EXPECT_EQ(read(folder() / "meta.json"), meta_before);
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 2}}).json,
            R"({"data":")" + util::encode_base64("earlier") + R"(","ext":"webm"})");

  // The new recording itself is too large.
  const std::string file_failure = test::in_child_with_file_limit(64, [this] {
    // 1000 bytes exceed the 64-byte limit while the recording itself is written.
    auto saved = save_audio(deck(), 2, util::encode_base64(std::string(1000, 'x')), 900, "webm");
    return saved ? std::string("saved") : saved.error().text;
  });
  EXPECT_EQ(file_failure, "Failed to write audio file: File too large (os error 27)");
  EXPECT_EQ(read(folder() / "2.webm"), "earlier");
  EXPECT_EQ(read(folder() / "meta.json"), meta_before);
  // No temporary file is left behind by either, nor the new file that meta.json never named.
  EXPECT_EQ(names(folder()), (Names{"2.webm", "meta.json"}));
}

// Every recording file is listed, with an entry or without one, so a delete removes the slide's
// recording whatever its file, and it does not come back.
TEST_F(AudioCommandsTest, DeleteRemovesTheSlidesRecordingWhateverItsFile) {
  // Four files for slide 1 and none of them in meta.json, which does not exist yet.
  for (const char* ext : {"webm", "mp4", "ogg", "wav"})
    write(folder() / ("1." + std::string(ext)), ext);
  write(folder() / "2.webm", "other slide");

  // The delete removes all four and writes meta.json, which appears among the names.
  EXPECT_EQ(call("delete_audio", {{"filePath", deck()}, {"slideIndex", 1}}).json, "null");
  EXPECT_EQ(names(folder()), (Names{"2.webm", "meta.json"}));
  EXPECT_EQ(call("list_audio_slides", {{"filePath", deck()}}).json.find("\"1\""),
            std::string::npos);

  // With an entry, the entry's file goes, and a stray beside it as well.
  ASSERT_TRUE(save(3, "three", "ogg").ok);
  // A stray file for slide 3 beside the ogg that its entry names.
  write(folder() / "3.webm", "stray");
  EXPECT_EQ(call("delete_audio", {{"filePath", deck()}, {"slideIndex", 3}}).json, "null");
  EXPECT_EQ(names(folder()), (Names{"2.webm", "meta.json"}));

  // An entry whose file is already gone is still removed.
  ASSERT_TRUE(save(4, "four", "wav").ok);
  fs::remove(folder() / "4.wav");
  EXPECT_EQ(call("delete_audio", {{"filePath", deck()}, {"slideIndex", 4}}).json, "null");
  EXPECT_EQ(names(folder()), (Names{"2.webm", "meta.json"}));
  const std::string listed = call("list_audio_slides", {{"filePath", deck()}}).json;
  // 2.webm has no entry, yet it is listed, with a duration of 0.
  EXPECT_TRUE(listed.starts_with(R"({"2":{"duration_ms":0,)")) << listed;
  EXPECT_EQ(listed.find("\"4\""), std::string::npos) << listed;
}

TEST_F(AudioCommandsTest, DeleteForADeckWithoutRecordingsWritesMeta) {
  const std::string other = (root() / "decks" / "new.html").string();
  // Deleting a slide of a deck without a folder creates the folder with an empty meta.json for
  // that deck.
  EXPECT_EQ(call("delete_audio", {{"filePath", other}, {"slideIndex", 0}}).json, "null");
  EXPECT_EQ(names(folder(other)), (Names{"meta.json"}));
  EXPECT_EQ(read(folder(other) / "meta.json"),
            "{\n  \"file_path\": \"" + other + "\",\n  \"slides\": {}\n}");
}

TEST_F(AudioCommandsTest, FailedDeleteKeepsTheEntry) {
  ASSERT_TRUE(save(1, "one", "wav").ok);
  const std::string meta_before = read(folder() / "meta.json").value();
  // A recording that cannot be removed: a folder with something in it.
  fs::remove(folder() / "1.wav");
  // 1.wav is now a folder with a file in it, whose removal fails with ENOTEMPTY, os error 39.
  write(folder() / "1.wav" / "inside", "x");

  const ipc::Answer answer = call("delete_audio", {{"filePath", deck()}, {"slideIndex", 1}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(text_of(answer), "Failed to delete audio file: Directory not empty (os error 39)");
  // The entry for slide 1 is kept, since its file could not be removed.
  EXPECT_EQ(read(folder() / "meta.json"), meta_before);
}

TEST_F(AudioCommandsTest, DeleteAllRemovesTheDecksFolderOnly) {
  const std::string other = (root() / "decks" / "other.html").string();
  ASSERT_TRUE(save(0, "zero", "webm").ok);
  ASSERT_TRUE(save(1, "one", "wav").ok);
  // This delete only gives the other deck a folder with its meta.json.
  ASSERT_TRUE(call("delete_audio", {{"filePath", other}, {"slideIndex", 0}}).ok);

  EXPECT_EQ(call("delete_all_audio", {{"filePath", deck()}}).json, "null");
  // delete_all_audio removes the deck's folder with everything in it.
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_TRUE(fs::exists(folder(other) / "meta.json"));
  // A second delete_all_audio, with the folder already gone, still answers null.
  EXPECT_EQ(call("delete_all_audio", {{"filePath", deck()}}).json, "null");
}

TEST_F(AudioCommandsTest, ExportCopiesToTheGivenPath) {
  ASSERT_TRUE(save(5, "recorded", "mp4").ok);
  const auto export_to = [&](const fs::path& dest) {
    return call("export_audio",
                {{"filePath", deck()}, {"slideIndex", 5}, {"destPath", dest.string()}});
  };

  // Any name; a file already there is overwritten.
  write(root() / "out" / "talk.txt", "an older and longer file");
  // The 24-byte older file is replaced by the 8 recorded bytes, with nothing of the longer file
  // left.
  EXPECT_EQ(export_to(root() / "out" / "talk.txt").json, "null");
  EXPECT_EQ(read(root() / "out" / "talk.txt"), "recorded");
  EXPECT_EQ(read(folder() / "5.mp4"), "recorded");

  const struct {
    fs::path dest;
    std::string error;
  } failures[] = {
      {root() / "missing" / "a.mp4",
       "Failed to export audio: No such file or directory (os error 2)"},
      {root() / "out", "Failed to export audio: "},
  };
  // A missing parent folder is not created (os error 2, ENOENT); a folder as destination is
  // refused with a detail that is not fixed, so only the start is compared.
  for (const auto& f : failures) {
    const ipc::Answer answer = export_to(f.dest);
    EXPECT_FALSE(answer.ok) << f.dest;
    EXPECT_TRUE(text_of(answer).starts_with(f.error)) << answer.json;
  }
  EXPECT_FALSE(fs::exists(root() / "missing"));
  EXPECT_TRUE(fs::is_directory(root() / "out"));

  // Exporting onto the recording itself loses nothing.
  export_to(folder() / "5.mp4");
  EXPECT_EQ(read(folder() / "5.mp4"), "recorded");
}

// The copy replaces the destination whole: a file there keeps its permissions, a link there is
// replaced rather than written through, and a copy that fails half-way (a limit on file sizes, in
// a child process) leaves the earlier file as it was. The recording itself is never a destination.
TEST_F(AudioCommandsTest, ExportReplacesTheDestinationWhole) {
  const std::string recording(64 * 1024, 'r');
  ASSERT_TRUE(save(1, recording, "wav").ok);
  // umask() can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t umask_bits = ::umask(0);
  ::umask(umask_bits);
  // The mode a newly created file gets: 0644 with the umask's bits removed, so 0644 under umask
  // 022 and 0600 under 077.
  const unsigned new_mode = 0644 & ~umask_bits;
  const fs::path out = root() / "out";
  const fs::path other = out / "other.txt";
  write(other, "not to be touched");
  // Writes out/name with these bytes and this mode; answers its path.
  const auto existing = [&](const char* name, const std::string& bytes, unsigned mode) {
    write(out / name, bytes);
    fs::permissions(out / name, static_cast<fs::perms>(mode));
    return out / name;
  };
  // Makes out/name a symbolic link to the target; answers the link's path.
  const auto link = [&](const char* name, const fs::path& target) {
    fs::create_symlink(target, out / name);
    return out / name;
  };

  // A link as destination is replaced by a new file of new_mode while other.txt stays as it was; a
  // 16 KiB limit stops the 64 KiB copy half-way and the earlier export keeps its text and 0640;
  // the recording, or a link to it, is refused with EEXIST, os error 17.
  const struct {
    const char* name;
    fs::path dest;
    std::size_t file_limit;  // 0: none
    std::string answer;      // "null" or the error text
    std::string content;     // at the destination afterwards
    unsigned mode;
  } cases[] = {
      {"new file", out / "new.wav", 0, "null", recording, new_mode},
      {"existing private file", existing("private.wav", "older and longer text", 0600), 0, "null",
       recording, 0600},
      {"link to another file", link("link.wav", other), 0, "null", recording, new_mode},
      {"write failing half-way", existing("half.wav", "the earlier export", 0640), 16 * 1024,
       "Failed to export audio: File too large (os error 27)", "the earlier export", 0640},
      {"the recording itself", folder() / "1.wav", 0,
       "Failed to export audio: File exists (os error 17)", recording, new_mode},
      {"link to the recording", link("recording-link.wav", folder() / "1.wav"), 0,
       "Failed to export audio: File exists (os error 17)", recording, new_mode},
  };
  for (const auto& c : cases) {
    std::string answer;
    // The limited case calls export_audio directly in a child, since the limit is set in the child
    // only.
    if (c.file_limit != 0) {
      answer = test::in_child_with_file_limit(c.file_limit, [&] {
        auto exported = export_audio(deck(), 1, c.dest.string());
        return exported ? std::string("null") : exported.error().text;
      });
    } else {
      const ipc::Answer a = call(
          "export_audio", {{"filePath", deck()}, {"slideIndex", 1}, {"destPath", c.dest.string()}});
      answer = a.ok ? a.json : text_of(a);
    }
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_TRUE(read(c.dest) == c.content) << c.name;  // not printed: 64 KiB
    // fs::status follows links, so for recording-link.wav this is the recording's mode.
    EXPECT_EQ(static_cast<unsigned>(fs::status(c.dest).permissions()), c.mode) << c.name;
  }
  // link.wav became a regular file, while the refused recording-link.wav is still a link.
  EXPECT_FALSE(fs::is_symlink(out / "link.wav"));
  EXPECT_TRUE(fs::is_symlink(out / "recording-link.wav"));
  EXPECT_EQ(read(other), "not to be touched");
  EXPECT_EQ(read(folder() / "1.wav"), recording);
  // No temporary file is left behind.
  EXPECT_EQ(names(out), (Names{"half.wav", "link.wav", "new.wav", "other.txt", "private.wav",
                               "recording-link.wav"}));
  EXPECT_EQ(names(folder()), (Names{"1.wav", "meta.json"}));
}

// Neither file has an entry and there is no meta.json; the extension in the answer is taken from
// the file found.
TEST_F(AudioCommandsTest, AFileWithoutEntryIsFoundWhateverItsExtension) {
  write(folder() / "0.webm", "orphan");
  write(folder() / "1.wav", "orphan wav");
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 0}}).json,
            R"({"data":")" + util::encode_base64("orphan") + R"(","ext":"webm"})");
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 1}}).json,
            R"({"data":")" + util::encode_base64("orphan wav") + R"(","ext":"wav"})");
  // Export finds the same files without an entry.
  for (const auto& [slide, name] : {std::pair{0, "orphan.webm"}, std::pair{1, "orphan.wav"}}) {
    EXPECT_EQ(
        call("export_audio",
             {{"filePath", deck()}, {"slideIndex", slide}, {"destPath", (root() / name).string()}})
            .json,
        "null");
  }
  EXPECT_EQ(read(root() / "orphan.webm"), "orphan");
  EXPECT_EQ(read(root() / "orphan.wav"), "orphan wav");
}

// A missing field, an extension with path separators, a cut-off object and invalid UTF-8 each stop
// the five other commands with the meta error text.
TEST_F(AudioCommandsTest, DamagedMetaStopsEveryCommandButDeleteAll) {
  const struct {
    std::string meta;
    std::string error;
  } damaged[] = {
      {R"({"file_path": "x"})", "Failed to parse audio meta: missing field `slides`"},
      {R"({"file_path": "x", "slides": {"1": {"recorded_at": "r"}}})",
       "Failed to parse audio meta: missing field `duration_ms`"},
      {R"({"file_path": "x", "slides": {"1": {"duration_ms": 1, "recorded_at": "r", "ext": "../../../escape"}}})",
       "Failed to parse audio meta: invalid value: string \"../../../escape\", expected an "
       "extension of ASCII letters and digits"},
      {"{\"file_path\": \"x\", \"slides\": {}", "Failed to parse audio meta: "},
      {"\xff\xfe", "Failed to read audio meta: stream did not contain valid UTF-8"},
  };
  const fs::path dest = root() / "dest.webm";
  const std::vector<std::pair<std::string, json::object>> commands = {
      {"save_audio",
       {{"filePath", deck()},
        {"slideIndex", 1},
        {"audioBase64", "Zm9v"},
        {"durationMs", 1},
        {"ext", "webm"}}},
      {"load_audio", {{"filePath", deck()}, {"slideIndex", 1}}},
      {"delete_audio", {{"filePath", deck()}, {"slideIndex", 1}}},
      {"list_audio_slides", {{"filePath", deck()}}},
      {"export_audio", {{"filePath", deck()}, {"slideIndex", 1}, {"destPath", dest.string()}}},
  };
  for (const auto& d : damaged) {
    // The folder is written anew each round, since delete_all_audio removed it in the round
    // before.
    write(folder() / "meta.json", d.meta);
    write(folder() / "1.webm", "kept");
    for (const auto& [name, args] : commands) {
      const ipc::Answer answer = call(name, args);
      EXPECT_FALSE(answer.ok) << name << " " << d.meta;
      EXPECT_TRUE(text_of(answer).starts_with(d.error)) << name << " " << answer.json;
    }
    // No refused command changed meta.json, added a file or created the export destination.
    EXPECT_EQ(read(folder() / "meta.json"), d.meta);
    EXPECT_EQ(names(folder()), (Names{"1.webm", "meta.json"}));
    EXPECT_FALSE(fs::exists(dest));

    // delete_all_audio does not need a readable meta.json, so it still removes the damaged folder.
    EXPECT_EQ(call("delete_all_audio", {{"filePath", deck()}}).json, "null");
    EXPECT_FALSE(fs::exists(folder()));
  }
}

// Saves of several slides at once: each one reads meta.json, adds its entry and writes it back,
// so none may run while another is between its read and its write.
TEST_F(AudioCommandsTest, SavesAtOnceKeepEveryEntry) {
  std::vector<std::pair<std::string, json::object>> calls;
  // 24 saves of 4096 bytes each, with a different letter per slide and wav and webm by turns.
  for (int slide = 0; slide < 24; ++slide) {
    calls.push_back({"save_audio",
                     {{"filePath", deck()},
                      {"slideIndex", slide},
                      {"audioBase64", util::encode_base64(std::string(4096, 'a' + slide % 26))},
                      {"durationMs", slide},
                      {"ext", slide % 2 ? "wav" : "webm"}}});
  }
  // call_together spawns all 24 before waiting on any, so the saves may overlap on the runtime.
  for (const ipc::Answer& answer : call_together(calls)) EXPECT_EQ(answer.json, "null");
  const json::value slides =
      util::parse_json(call("list_audio_slides", {{"filePath", deck()}}).json).value();
  ASSERT_TRUE(slides.is_object());
  // 24 entries in meta.json: no save's write dropped another's entry.
  EXPECT_EQ(slides.get_object().size(), 24u);
  // 24 recordings plus meta.json, and no temporary file left.
  EXPECT_EQ(names(folder()).size(), 25u);
}

}  // namespace
}  // namespace kestrova::audio::testing
