#include "audio/audio_commands.hpp"

#include <boost/asio/strand.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <utility>

#include "audio/audio_store.hpp"
#include "audio/sound_settings.hpp"
#include "util/async/blocking.hpp"
#include "util/base64.hpp"

namespace kestrova::audio {

namespace asio = boost::asio;
namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

namespace {

// The arguments every command but two starts with.
struct SlideArgs {
  std::string file_path;
  std::uint64_t slide_index = 0;
};

Result<SlideArgs> slide_args(const Args& args) {
  auto path = args.text("filePath");
  if (!path) return path.error();
  auto slide_index = args.unsigned_int("slideIndex");
  if (!slide_index) return slide_index.error();
  return SlideArgs{std::move(*path), *slide_index};
}

}  // namespace

void register_audio_commands(ipc::CommandTable& table, asio::any_io_executor blocking) {
  // Every command of a deck reads meta.json, changes it and writes it back. They run off the
  // command thread, so that a large recording does not hold up the other commands, but one at a
  // time on this strand, so that two of them never interleave their read-modify-write cycles.
  const asio::any_io_executor files = asio::make_strand(blocking);

  // The work for the strand is named before it is awaited: GCC 12 destroys a lambda written
  // inline in the co_await expression twice.
  table.add_async("save_audio", [files](const Args& args) -> asio::awaitable<Outcome> {
    auto slide = slide_args(args);
    if (!slide) co_return slide.error();
    auto audio_base64 = args.text("audioBase64");
    if (!audio_base64) co_return audio_base64.error();
    auto duration_ms = args.unsigned_int("durationMs");
    if (!duration_ms) co_return duration_ms.error();
    auto ext = args.text("ext");
    if (!ext) co_return ext.error();
    auto work = [slide = std::move(*slide), data = std::move(*audio_base64),
                 duration_ms = *duration_ms, ext = std::move(*ext)]() -> Outcome {
      return ipc::null_outcome(
          save_audio(slide.file_path, slide.slide_index, data, duration_ms, ext));
    };
    co_return co_await util::run_blocking(files, std::move(work));
  });

  table.add_async("load_audio", [files](const Args& args) -> asio::awaitable<Outcome> {
    auto slide = slide_args(args);
    if (!slide) co_return slide.error();
    auto work = [slide = std::move(*slide)]() -> Outcome {
      auto loaded = load_audio(slide.file_path, slide.slide_index);
      if (!loaded) return loaded.error();
      // Encoded straight into the answer: a recording is large, and every copy of it counts.
      json::string data;
      data.resize(util::base64_encoded_size(loaded->bytes.size()));
      util::encode_base64_to(loaded->bytes, data.data());
      json::object answer;
      answer["data"] = std::move(data);
      answer["ext"] = std::move(loaded->ext);
      return json::value(std::move(answer));
    };
    co_return co_await util::run_blocking(files, std::move(work));
  });

  table.add_async("delete_audio", [files](const Args& args) -> asio::awaitable<Outcome> {
    auto slide = slide_args(args);
    if (!slide) co_return slide.error();
    auto work = [slide = std::move(*slide)]() -> Outcome {
      return ipc::null_outcome(delete_audio(slide.file_path, slide.slide_index));
    };
    co_return co_await util::run_blocking(files, std::move(work));
  });

  table.add_async("delete_all_audio", [files](const Args& args) -> asio::awaitable<Outcome> {
    auto path = args.text("filePath");
    if (!path) co_return path.error();
    auto work = [path = std::move(*path)]() -> Outcome {
      return ipc::null_outcome(delete_all_audio(path));
    };
    co_return co_await util::run_blocking(files, std::move(work));
  });

  table.add_async("list_audio_slides", [files](const Args& args) -> asio::awaitable<Outcome> {
    auto path = args.text("filePath");
    if (!path) co_return path.error();
    auto work = [path = std::move(*path)]() -> Outcome {
      auto slides = list_audio_slides(path);
      if (!slides) return slides.error();
      return json::value(slides_json(*slides));
    };
    co_return co_await util::run_blocking(files, std::move(work));
  });

  table.add_async("export_audio", [files](const Args& args) -> asio::awaitable<Outcome> {
    auto slide = slide_args(args);
    if (!slide) co_return slide.error();
    auto dest_path = args.text("destPath");
    if (!dest_path) co_return dest_path.error();
    auto work = [slide = std::move(*slide), dest_path = std::move(*dest_path)]() -> Outcome {
      return ipc::null_outcome(export_audio(slide.file_path, slide.slide_index, dest_path));
    };
    co_return co_await util::run_blocking(files, std::move(work));
  });

  table.add_async("open_microphone_settings", [blocking](const Args&) -> asio::awaitable<Outcome> {
    auto work = []() -> Outcome { return ipc::null_outcome(open_microphone_settings()); };
    co_return co_await util::run_blocking(blocking, std::move(work));
  });
}

}  // namespace kestrova::audio
