// The presenter records narration for a slide in the real window: the microphone is granted to the
// application's page (WebKit's mock microphone stands in for a real one), the take is saved under
// the data folder and plays back; a deck's frame and the audience window get no microphone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "shell/audio/recordings.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

// In every frame of the local server: asks for the microphone and tells the top page how that
// went. Added for this test only; a deck could run the same.
constexpr const char* kFrameProbe = R"js(
if (window.top !== window && location.protocol === 'http:') {
  (async () => {
    let result;
    try {
      if (!navigator.mediaDevices) throw new TypeError('no media devices');
      const stream = await navigator.mediaDevices.getUserMedia({audio: true});
      stream.getTracks().forEach((t) => t.stop());
      result = 'granted';
    } catch (e) {
      result = e.name;
    }
    window.top.postMessage({kestrovaFrameMicrophone: result, from: location.href}, '*');
  })();
}
)js";

class RecordingTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    AppWindow::start({.name = "audio",
                      .guide_seen = true,
                      .from_checkout = true,
                      .before_load = [](WebKitWebView* view) {
                        WebKitSettings* settings = webkit_web_view_get_settings(view);
                        // The machine has no microphone; the application itself never turns this
                        // on.
                        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
                        WebKitUserScript* probe = webkit_user_script_new(
                            kFrameProbe, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
                        webkit_user_content_manager_add_script(
                            webkit_web_view_get_user_content_manager(view), probe);
                        webkit_user_script_unref(probe);
                      }});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }

  static WebKitWebView* main_view() { return AppWindow::view(); }

  // Records through the panel for about `length`; `status` is what its status line shows
  // meanwhile. Returns once the take is saved and the panel is idle again.
  static void record(std::chrono::milliseconds length, const std::string& status) {
    WebKitWebView* view = main_view();
    ASSERT_TRUE(click("bySlot('audio-record')"));
    const std::string shown =
        "return bySlot('audio-time')?.textContent.startsWith('" + status + " ') ?? false;";
    ASSERT_EQ(wait_for(view, shown, "true"), "true")
        << eval(view, "return bySlot('audio-practice-panel')?.innerText ?? null;");
    pump(length);
    ASSERT_TRUE(click("bySlot('audio-stop-recording')"));
    ASSERT_EQ(wait_for(view, "return !!bySlot('audio-play') && !!bySlot('audio-record');", "true"),
              "true")
        << eval(view, "return bySlot('audio-practice-panel')?.innerText ?? null;");
  }
};

TEST_F(RecordingTest, RecordsASlidePlaysItBackAndContinuesIt) {
  WebKitWebView* view = main_view();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(eval(view,
                 "window.__frameMicrophone = [];"
                 "window.addEventListener('message', (e) => { if (e.data && "
                 "e.data.kestrovaFrameMicrophone) window.__frameMicrophone.push(e.data); });"
                 "return true;"),
            "true");

  const PresentedSample deck = present_sample();
  ASSERT_FALSE(deck.file_json.empty());

  // The deck's frames asked for the microphone and were refused.
  EXPECT_EQ(wait_for(view,
                     "const r = window.__frameMicrophone; return r.length > 0 && "
                     "r.every((m) => m.kestrovaFrameMicrophone === 'NotAllowedError');",
                     "true"),
            "true")
      << eval(view, "return window.__frameMicrophone;");

  // Record about two seconds through the panel.
  ASSERT_NO_FATAL_FAILURE(record(2000ms, "REC"));
  const StoredTake first = stored_take(deck);
  RecordProperty("first", first.describe());
  // The real window records through the PCM capture.
  EXPECT_EQ(first.ext, "wav");
  EXPECT_GT(first.bytes, 0u);
  EXPECT_GT(first.duration_ms, 0);
  expect_length_agrees(first);

  AppWindow::screenshot("main", "audio-panel.png");

  // Play: the panel's player runs to the end on its own.
  ASSERT_TRUE(click("bySlot('audio-play')"));
  EXPECT_EQ(wait_for(view, "return bySlot('audio-play')?.title ?? null;", "\"Pause\""),
            "\"Pause\"");
  EXPECT_EQ(wait_for(view, "return bySlot('audio-play')?.title ?? null;", "\"Play\""), "\"Play\"");

  // Continue: a second take is joined to the first and stored as one WAV file.
  ASSERT_NO_FATAL_FAILURE(record(1500ms, "REC+"));
  EXPECT_TRUE(run_until([&] { return fs::exists(deck.folder / "0.wav"); }));
  const StoredTake joined = stored_take(deck);
  RecordProperty("joined", joined.describe());
  EXPECT_EQ(joined.ext, "wav");
  // How much audio a take holds is up to the audio thread, which a loaded machine slows down; it
  // holds something, after the first take's.
  EXPECT_GT(joined.duration_ms, first.duration_ms);
  expect_length_agrees(joined);
}

// A microphone unplugged mid-take: its track ends, and the take so far is saved.
TEST_F(RecordingTest, ATakeWhoseMicrophoneGoesAwayIsSaved) {
  WebKitWebView* view = main_view();
  ASSERT_NE(view, nullptr);
  const PresentedSample deck = present_sample();
  ASSERT_FALSE(deck.file_json.empty());
  // On the prototype: a property of the page's `navigator.mediaDevices` object goes when the
  // garbage collector drops that object's wrapper, and the page then asks the unwrapped one.
  ASSERT_EQ(
      eval(view,
           "const devices = MediaDevices.prototype; const request = devices.getUserMedia;"
           "window.__microphoneTracks = [];"
           "devices.getUserMedia = async function (c) { const s = await request.call(this, c);"
           "  window.__microphoneTracks.push(...s.getTracks()); return s; };"
           "return true;"),
      "true");

  ASSERT_TRUE(click("bySlot('audio-record')"));
  ASSERT_EQ(wait_for(view, "return bySlot('audio-time')?.textContent.startsWith('REC ') ?? false;",
                     "true"),
            "true")
      << eval(view, "return bySlot('audio-practice-panel')?.innerText ?? null;");
  pump(1500ms);
  ASSERT_EQ(eval(view,
                 "for (const t of window.__microphoneTracks) { t.stop(); "
                 "t.dispatchEvent(new Event('ended')); } return window.__microphoneTracks.length;"),
            "1");
  EXPECT_EQ(wait_for(view, "return !!bySlot('audio-play') && !!bySlot('audio-record');", "true"),
            "true")
      << eval(view, "return bySlot('audio-practice-panel')?.innerText ?? null;");

  const StoredTake take = stored_take(deck);
  RecordProperty("take", take.describe());
  EXPECT_EQ(take.ext, "wav");
  EXPECT_GT(take.duration_ms, 0);
  expect_length_agrees(take);
}

TEST_F(RecordingTest, TheAppPageGetsNothingButTheMicrophone) {
  WebKitWebView* view = main_view();
  ASSERT_NE(view, nullptr);
  const struct {
    const char* ask;
  } cases[] = {
      {"navigator.mediaDevices.getUserMedia({video: true})"},
      {"navigator.mediaDevices.getUserMedia({audio: true, video: true})"},
      {"navigator.mediaDevices.getDisplayMedia({video: true})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval(view, std::string("try { const s = await ") + c.ask +
                             "; s.getTracks().forEach((t) => t.stop()); return 'granted'; }"
                             "catch (e) { return e.name; }"),
              "\"NotAllowedError\"")
        << c.ask;
  }
  EXPECT_EQ(eval(view,
                 "const s = await navigator.mediaDevices.getUserMedia({audio: true});"
                 "s.getTracks().forEach((t) => t.stop()); return s.getAudioTracks().length;"),
            "1");
}

TEST_F(RecordingTest, TheAudienceWindowGetsNoMicrophone) {
  ASSERT_FALSE(present_sample().file_json.empty());
  ASSERT_TRUE(click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] { return AppWindow::view("audience") != nullptr; }));
  WebKitWebView* audience = AppWindow::view("audience");
  // With a microphone to hand out, so that only the window's own rules keep it away.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(audience), TRUE);
  wait_for(audience, "return document.readyState;", "\"complete\"");
  const std::string asked =
      "if (!navigator.mediaDevices) return 'no media devices';"
      "try { await navigator.mediaDevices.getUserMedia({audio: true}); return 'granted'; }"
      "catch (e) { return e.name; }";
  // Refused either way: no capture at all, or the request denied.
  const auto refused = ::testing::AnyOf("\"no media devices\"", "\"NotAllowedError\"");
  EXPECT_THAT(eval(audience, asked), refused);
  // The live deck in the audience page's frame.
  EXPECT_EQ(wait_for(audience, "return document.getElementById('s')?.contentDocument?.readyState;",
                     "\"complete\""),
            "\"complete\"");
  EXPECT_THAT(eval(audience,
                   "const frame = document.getElementById('s'); if (!frame) return 'no frame';"
                   "const w = frame.contentWindow; if (!w.navigator.mediaDevices) return 'no media "
                   "devices';"
                   "try { await w.navigator.mediaDevices.getUserMedia({audio: true}); return "
                   "'granted'; } catch (e) { return e.name; }"),
              refused);
}

}  // namespace
}  // namespace kestrova::shell::testing
