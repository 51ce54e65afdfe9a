/*
 * Provides the audio tests' fixture: a command table filled with the recording commands, which
 * call and call_together run on the fixture's runtime, and path and file helpers into the private
 * home's audio folder. call_together spawns every command before waiting on any, so the commands
 * can overlap; each answer arrives through a promise at the same index as its call.
 */
#include "audio_fixture.hpp"

#include <boost/asio/co_spawn.hpp>

#include <future>

#include "audio/audio_commands.hpp"
#include "util/base64.hpp"
#include "util/path_hash.hpp"

namespace kestrova::audio::testing {

namespace asio = boost::asio;
namespace fs = std::filesystem;

AudioTest::AudioTest() {
  register_audio_commands(table_, runtime_.blocking());
}

fs::path AudioTest::folder(const std::string& deck_path) const {
  // The folder is named by a hash of the path text as given, so two spellings of one deck get two
  // folders.
  return audio_root() / util::file_path_hash(deck_path);
}

void AudioTest::write(const fs::path& path, const std::string& bytes) const {
  test::write_file(path, bytes);
}

std::optional<std::string> AudioTest::read(const fs::path& path) const {
  return test::read_regular_file(path);
}

std::vector<std::string> AudioTest::names(const fs::path& path) const {
  return test::sorted_names(path);
}

ipc::Answer AudioTest::call(const std::string& command, const boost::json::object& args) {
  // A single call also goes through call_together, so it runs on the runtime the same way as calls
  // made together.
  return call_together({{command, args}}).front();
}

std::vector<ipc::Answer> AudioTest::call_together(
    const std::vector<std::pair<std::string, boost::json::object>>& calls) {
  std::vector<std::promise<ipc::Answer>> promises(calls.size());
  std::vector<std::future<ipc::Answer>> futures;
  for (auto& p : promises) futures.push_back(p.get_future());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const ipc::CommandTable::Entry* entry = table_.find(calls[i].first);
    // An unknown or synchronous-only command is a test failure; its promise still gets a default
    // answer, so the wait below does not block for ever.
    if (entry == nullptr || !entry->async) {
      ADD_FAILURE() << "no asynchronous command " << calls[i].first;
      promises[i].set_value({});
      continue;
    }
    // The task holds its own copies of the command, the name and the arguments, since it runs
    // after this iteration has ended.
    auto task = [command = entry->async, name = calls[i].first,
                 args = calls[i].second]() -> asio::awaitable<ipc::Outcome> {
      co_return co_await command(ipc::Args(args, name));
    };
    asio::co_spawn(
        runtime_.runtime(), std::move(task),
        [&promise = promises[i]](std::exception_ptr error, ipc::Outcome outcome) {
          promise.set_value(error ? ipc::Answer{false, "exception"} : ipc::to_answer(outcome));
        });
  }
  std::vector<ipc::Answer> answers;
  // Waits on the answers in call order; every command was spawned before the first wait.
  for (auto& f : futures) answers.push_back(f.get());
  return answers;
}

ipc::Answer AudioTest::save(std::uint64_t slide, const std::string& bytes, const std::string& ext,
                            std::uint64_t duration_ms) {
  // The bytes go as Base64, the form the audioBase64 argument takes.
  return call("save_audio", {{"filePath", deck()},
                             {"slideIndex", slide},
                             {"audioBase64", util::encode_base64(bytes)},
                             {"durationMs", duration_ms},
                             {"ext", ext}});
}

}  // namespace kestrova::audio::testing
