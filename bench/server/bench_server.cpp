// Figures of the local server over loopback:
// - latency from navigate_slide to the frame received by every client (p50/p99, microseconds);
// - cursor fan-out at 60 messages/s and as fast as possible, with the server's memory per session
//   (the clients run in a child process so that only the server's memory is counted);
// - start_presentation on a 20 MB deck.
// Requests per second of the HTTP routes: wrk.sh (it runs this executable with --serve).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace kestrova::bench {
namespace {

using namespace std::chrono_literals;

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

void wait_answers(const std::atomic<std::size_t>& done, std::size_t n) {
  const auto deadline = Clock::now() + 30s;
  while (done.load() < n && Clock::now() < deadline) std::this_thread::sleep_for(100us);
}

void BM_NavigateLatency(benchmark::State& state) {
  const auto sessions = static_cast<std::size_t>(state.range(0));
  DeckFolder deck(20, 500);
  BenchServer server;
  const std::uint16_t port = server.start(deck.deck());
  ClientPool pool(port, sessions, 2);
  if (port == 0 || !pool.connected()) {
    state.SkipWithError("server or clients did not start");
    return;
  }
  const int rounds = sessions >= 1000 ? 100 : 300;
  std::vector<double> samples;
  std::atomic<std::size_t> answered{0};
  std::uint64_t slide = 1;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r, ++slide) {
      pool.arm(slide);
      const auto sent = Clock::now();
      server.post("navigate_slide", R"({"index":)" + std::to_string(slide) + "}", answered);
      const auto times = pool.wait_navigate(20s);
      if (times.empty()) {
        state.SkipWithError("a client missed a navigation");
        break;
      }
      for (const auto t : times) {
        samples.push_back(std::chrono::duration<double, std::micro>(t - sent).count());
      }
    }
  }
  wait_answers(answered, static_cast<std::size_t>(rounds));
  state.counters["p50_us"] = percentile(samples, 0.50);
  state.counters["p99_us"] = percentile(samples, 0.99);
  state.counters["frames"] = static_cast<double>(samples.size());
}
BENCHMARK(BM_NavigateLatency)
    ->ArgName("sessions")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Cursor messages to K sessions: range(1) is the rate per second, 0 for as fast as possible.
void BM_CursorFanout(benchmark::State& state) {
  const auto sessions = static_cast<std::size_t>(state.range(0));
  const auto rate = static_cast<int>(state.range(1));
  // 2 s at 60/s; flat out, a bounded number of messages so that the run stays short.
  const std::size_t messages = rate > 0 ? 120 : (sessions >= 1000 ? 300 : 2000);
  DeckFolder deck(20, 500);
  BenchServer server;
  const std::uint16_t port = server.start(deck.deck());
  ChildClients clients("/proc/self/exe", port, sessions);
  if (port == 0 || !clients.wait_ready(60s)) {
    state.SkipWithError("server or clients did not start");
    return;
  }
  while (server.sessions() < sessions) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(100ms);  // let the greetings settle
  const std::size_t greeted = clients.frames(100ms);

  std::atomic<std::size_t> answered{0};
  const std::size_t expected = greeted + sessions * messages;
  double seconds = 0;
  std::size_t delivered = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < messages; ++i) {
      const double x = static_cast<double>(i % 1000) / 1000.0;
      const std::string args = R"({"x":)" + std::to_string(x) + R"(,"y":0.5,"visible":true})";
      if (rate > 0) {
        std::this_thread::sleep_until(start + i * 1'000'000us / rate);
        server.post("broadcast_cursor", args, answered);
      } else {
        // As fast as one caller can invoke the command: each call waits for its answer.
        server.call("broadcast_cursor", args);
        answered.fetch_add(1);
      }
    }
    // Until every frame has arrived, or the count stops moving (sessions cut off for lagging).
    std::size_t seen = clients.frames(0ms);
    auto last_change = Clock::now();
    while (seen < expected && Clock::now() - last_change < 2s) {
      const std::size_t now = clients.frames(20ms);
      if (now != seen) last_change = Clock::now();
      seen = now;
    }
    const auto end = seen >= expected ? Clock::now() : last_change;
    seconds = std::chrono::duration<double>(end - start).count();
    delivered = seen - greeted;
  }
  wait_answers(answered, messages);
  state.counters["frames_per_s"] = seconds > 0 ? static_cast<double>(delivered) / seconds : 0;
  state.counters["delivered_pct"] =
      100.0 * static_cast<double>(delivered) / static_cast<double>(sessions * messages);
  state.counters["sessions_left"] = static_cast<double>(server.sessions());
}
BENCHMARK(BM_CursorFanout)
    ->ArgNames({"sessions", "rate"})
    ->Args({10, 60})
    ->Args({100, 60})
    ->Args({1000, 60})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The server's memory per open session: heap in use and resident memory before and after K
// clients (in a child process) connected.
void BM_SessionMemory(benchmark::State& state) {
  const auto sessions = static_cast<std::size_t>(state.range(0));
  DeckFolder deck(20, 500);
  BenchServer server;
  const std::uint16_t port = server.start(deck.deck());
  for (auto _ : state) {
    const std::size_t heap_before = heap_bytes();
    const std::size_t rss_before = resident_bytes();
    ChildClients clients("/proc/self/exe", port, sessions);
    if (port == 0 || !clients.wait_ready(60s)) {
      state.SkipWithError("server or clients did not start");
      return;
    }
    while (server.sessions() < sessions) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    const double k = static_cast<double>(sessions);
    state.counters["heap_kib_per_session"] =
        (static_cast<double>(heap_bytes()) - static_cast<double>(heap_before)) / 1024.0 / k;
    state.counters["rss_kib_per_session"] =
        (static_cast<double>(resident_bytes()) - static_cast<double>(rss_before)) / 1024.0 / k;
  }
}
BENCHMARK(BM_SessionMemory)
    ->ArgName("sessions")
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StartPresentation20MB(benchmark::State& state) {
  DeckFolder deck(2000, 10 * 1024);  // 2000 slides of 10 KiB: about 20 MiB
  BenchServer server;
  const std::string args = R"({"filePath":")" + deck.deck() + R"(","port":0})";
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string answer = server.call("start_presentation", args);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (answer.find("\"slide_count\":2000") == std::string::npos) {
      state.SkipWithError(answer.c_str());
      break;
    }
  }
  state.counters["deck_mib"] =
      static_cast<double>(std::filesystem::file_size(deck.deck())) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartPresentation20MB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova::bench

int main(int argc, char** argv) {
  using namespace kestrova::bench;
  if (argc == 4 && std::strcmp(argv[1], "--ws-clients") == 0) {
    return run_child_clients(static_cast<std::uint16_t>(std::atoi(argv[2])),
                             static_cast<std::size_t>(std::atoll(argv[3])));
  }
  if (argc == 4 && std::strcmp(argv[1], "--serve") == 0) {
    return run_serve(argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
