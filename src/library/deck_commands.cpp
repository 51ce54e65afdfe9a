// The commands on single deck files: format, validation, download, deletion, revealing, and the
// onboarding flag.
#include <boost/asio/strand.hpp>
#include <boost/json/string.hpp>

#include <utility>

#include "http/agent.hpp"
#include "library/deck_checks.hpp"
#include "library/download.hpp"
#include "library/file_actions.hpp"
#include "library/library_commands.hpp"
#include "util/async/blocking.hpp"
#include "util/data_dir.hpp"

namespace kestrova::library {

namespace asio = boost::asio;
namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

namespace {

Outcome text_answer(Result<std::string> text) {
  if (!text) return text.error();
  return json::value(json::string(*text));
}

}  // namespace

void register_deck_commands(ipc::CommandTable& table, shell::Shell* shell,
                            asio::any_io_executor blocking) {
  table.add_sync("detect_file_format", [](const Args& args) -> Outcome {
    auto path = args.text("path");
    if (!path) return path.error();
    return text_answer(detect_file_format(*path));
  });

  table.add_sync("validate_presentation", [](const Args& args) -> Outcome {
    auto path = args.text("path");
    if (!path) return path.error();
    auto result = validate_presentation(*path);
    if (!result) return result.error();
    return to_json_value(*result);
  });

  // A download waits on the network and a reveal on the file manager: both run on the blocking
  // pool, so that the other commands never wait for them. Each has a strand of its own: two
  // downloads of one address replace their copy in the order of the calls, reveals show in the
  // order asked, and a slow host holds one pool thread, not all of them.
  const asio::any_io_executor downloads = asio::make_strand(blocking);
  const asio::any_io_executor reveals = asio::make_strand(blocking);

  // The work is named before it is awaited: GCC 12 destroys a lambda written inline in the
  // co_await expression twice.
  table.add_async("download_presentation",
                  [downloads](const Args& args) -> asio::awaitable<Outcome> {
                    auto url = args.text("url");
                    if (!url) co_return url.error();
                    auto work = [url = std::move(*url)]() -> Outcome {
                      return text_answer(download_presentation(*http::AGENT(), url));
                    };
                    co_return co_await util::run_blocking(downloads, std::move(work));
                  });

  table.add_sync("delete_file", [](const Args& args) -> Outcome {
    auto path = args.text("path");
    if (!path) return path.error();
    return ipc::null_outcome(delete_file(*path));
  });

  table.add_sync("get_onboarding_complete", [](const Args&) -> Outcome {
    return json::value(onboarding_complete(util::data_dir()));
  });

  table.add_sync("set_onboarding_complete", [](const Args&) -> Outcome {
    return ipc::null_outcome(set_onboarding_complete(util::data_dir()));
  });

  if (shell == nullptr) return;  // no window shell: nothing to reveal with
  // The shell's reveal calls GIO and D-Bus, which any thread may, and nothing of GTK.
  table.add_async("reveal_in_folder",
                  [shell, reveals](const Args& args) -> asio::awaitable<Outcome> {
                    auto path = args.text("path");
                    if (!path) co_return path.error();
                    auto work = [shell, path = std::move(*path)]() -> Outcome {
                      return ipc::null_outcome(shell->reveal_in_folder(path));
                    };
                    co_return co_await util::run_blocking(reveals, std::move(work));
                  });
}

}  // namespace kestrova::library
