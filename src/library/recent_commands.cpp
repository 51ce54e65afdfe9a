/*
 * Registers three synchronous commands over the recent-files list. Each reads its arguments,
 * passes them to the list functions, and returns any argument or list error as the command's
 * failure. Only get_recent_files answers with data; the other two answer null when they succeed.
 */
#include "library/library_commands.hpp"
#include "library/recent.hpp"

namespace kestrova::library {

namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

void register_recent_commands(ipc::CommandTable& table) {
  table.add_sync("get_recent_files", [](const Args&) -> Outcome {
    auto files = get_recent_files();
    if (!files) return files.error();
    return json::value(recent_files_json(*files));
  });

  table.add_sync("add_recent_file", [](const Args& args) -> Outcome {
    auto path = args.text("path");
    if (!path) return path.error();
    auto slide_count = args.unsigned_int("slideCount");
    if (!slide_count) return slide_count.error();
    return ipc::null_outcome(add_recent_file(*path, *slide_count));
  });

  table.add_sync("remove_recent_file", [](const Args& args) -> Outcome {
    auto path = args.text("path");
    if (!path) return path.error();
    return ipc::null_outcome(remove_recent_file(*path));
  });
}

}  // namespace kestrova::library
