// The commands on single deck files: format, validation, download, deletion, revealing, and the
// onboarding flag.
#include <boost/json/string.hpp>

#include "http/agent.hpp"
#include "library/deck_checks.hpp"
#include "library/download.hpp"
#include "library/file_actions.hpp"
#include "library/library_commands.hpp"
#include "util/data_dir.hpp"

namespace kestrova::library {

namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

namespace {

Outcome text_answer(Result<std::string> text) {
  if (!text) return text.error();
  return json::value(json::string(*text));
}

}  // namespace

void register_deck_commands(ipc::CommandTable& table, const CommandContext& context) {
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

  table.add_sync("download_presentation", [](const Args& args) -> Outcome {
    auto url = args.text("url");
    if (!url) return url.error();
    return text_answer(download_presentation(*http::AGENT(), *url));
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

  shell::Shell* shell = context.shell;
  if (shell == nullptr) return;  // no window shell: nothing to reveal with
  table.add_sync("reveal_in_folder", [shell](const Args& args) -> Outcome {
    auto path = args.text("path");
    if (!path) return path.error();
    return ipc::null_outcome(shell->reveal_in_folder(*path));
  });
}

}  // namespace kestrova::library
