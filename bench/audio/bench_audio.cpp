// A recording of 50 MB (about 67 MB of Base64 text), in a private HOME under the temporary folder:
// - save_audio and load_audio through the dispatcher, from the call to the answer's JSON text
//   (the argument object is copied for each call outside the timing, since a call owns it);
// - the Base64 codec alone on the same bytes, to show what part of a call it is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include <boost/json/object.hpp>

#include "audio/audio_commands.hpp"
#include "ipc/dispatcher.hpp"
#include "util/base64.hpp"
#include "util/runtime.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace kestrova;

// 50 << 20 is 52,428,800 bytes; as padded Base64, 4 characters per 3 bytes, that is 69,905,068
// characters.
constexpr std::size_t kRecordingBytes = 50u << 20;

// Shared state for every benchmark in this file, built once through setup(): the temporary root,
// the deck path, the raw recording and its Base64 text, and a dispatcher whose commands run on the
// runtime's executors.
struct Setup {
  fs::path root;
  std::string deck_path;
  std::string recording;
  std::string recording_base64;
  util::Runtime runtime;
  std::unique_ptr<ipc::Dispatcher> dispatcher;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-bench-audio-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so it needs the string's writable buffer;
    // without a folder nothing below can run, so the process stops.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    // The home folder must exist before HOME is pointed at it, which happens before any command is
    // registered or called.
    fs::create_directories(root / "home");
    ::setenv("HOME", (root / "home").c_str(), 1);
    deck_path = (root / "talk.html").string();
    // Bytes that do not repeat in short cycles, like compressed audio.
    recording.resize(kRecordingBytes);
    // Xorshift on 64 bits with shifts 13, 7 and 17, keeping the low byte of each state; the seed
    // must be nonzero, since a zero state stays zero forever.
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (char& c : recording) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = static_cast<char>(x);
    }
    recording_base64 = util::encode_base64(recording);
    ipc::CommandTable table;
    audio::register_audio_commands(table, runtime.blocking());
    dispatcher =
        std::make_unique<ipc::Dispatcher>(std::move(table), runtime.commands(), runtime.runtime());
  }
  // The dispatcher is released first, while the runtime it posts to still runs; removal takes an
  // error_code so a failure cannot throw from a destructor.
  ~Setup() {
    dispatcher.reset();
    runtime.stop();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Turns callback dispatch into a blocking call: the promise lives on this stack and is captured
  // by reference, which holds because get() waits until the callback has set it.
  ipc::Answer call(const std::string& name, json::object args) const {
    std::promise<ipc::Answer> answer;
    dispatcher->dispatch(name, std::move(args),
                         [&answer](ipc::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_SaveAudio(benchmark::State& state) {
  Setup& s = setup();
  const json::object args{{"filePath", s.deck_path},
                          {"slideIndex", 3},
                          {"audioBase64", s.recording_base64},
                          {"durationMs", 312000},
                          {"ext", "webm"}};
  for (auto _ : state) {
    state.PauseTiming();
    json::object call_args = args;
    state.ResumeTiming();
    const ipc::Answer answer = s.call("save_audio", std::move(call_args));
    // The first failed answer ends the run, and its JSON text becomes the error message.
    if (!answer.ok) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
  }
  // Counts raw recording bytes, not Base64 characters, so the figure compares directly with the
  // codec benchmarks below.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordingBytes));
}
// Real time, because the command runs on the runtime's threads while this thread only waits on the
// future.
BENCHMARK(BM_SaveAudio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadAudio(benchmark::State& state) {
  Setup& s = setup();
  const json::object args{{"filePath", s.deck_path}, {"slideIndex", 3}};
  // One save before the loop, so that load_audio has a recording for slide 3 to return.
  if (!s.call("save_audio", {{"filePath", s.deck_path},
                             {"slideIndex", 3},
                             {"audioBase64", s.recording_base64},
                             {"durationMs", 312000},
                             {"ext", "webm"}})
           .ok) {
    state.SkipWithError("save_audio failed");
    return;
  }
  std::size_t answer_bytes = 0;
  for (auto _ : state) {
    const ipc::Answer answer = s.call("load_audio", args);
    if (!answer.ok) {
      state.SkipWithError(answer.json.c_str());
      return;
    }
    answer_bytes = answer.json.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordingBytes));
}
BENCHMARK(BM_LoadAudio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeBase64(benchmark::State& state) {
  Setup& s = setup();
  // Runs on this thread alone, so CPU time is kept; DoNotOptimize stops the decoded result being
  // discarded.
  for (auto _ : state) {
    auto bytes = util::decode_base64(s.recording_base64);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordingBytes));
}
BENCHMARK(BM_DecodeBase64)->Unit(benchmark::kMillisecond);

void BM_EncodeBase64(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    std::string text = util::encode_base64(s.recording);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordingBytes));
}
BENCHMARK(BM_EncodeBase64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
