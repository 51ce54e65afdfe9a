/*
 * Registers the four watched-folder commands as synchronous handlers. Add and remove read their
 * "folder" argument and answer null on success, while the list read answers a JSON array of folder
 * strings. A missing argument or a failed read answers that error.
 */
#include <boost/json/array.hpp>

#include "library/library_commands.hpp"
#include "library/scan.hpp"
#include "library/watched_folders.hpp"

namespace kestrova::library {

namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

void register_folder_commands(ipc::CommandTable& table) {
  table.add_sync("get_watched_folders", [](const Args&) -> Outcome {
    auto folders = get_watched_folders();
    if (!folders) return folders.error();
    json::array out;
    for (std::string& folder : *folders) out.emplace_back(std::move(folder));
    return json::value(std::move(out));
  });

  table.add_sync("add_watched_folder", [](const Args& args) -> Outcome {
    auto folder = args.text("folder");
    if (!folder) return folder.error();
    return ipc::null_outcome(add_watched_folder(*folder));
  });

  table.add_sync("remove_watched_folder", [](const Args& args) -> Outcome {
    auto folder = args.text("folder");
    if (!folder) return folder.error();
    return ipc::null_outcome(remove_watched_folder(*folder));
  });

  table.add_sync("scan_watched_folders", [](const Args&) -> Outcome {
    // The scan's result goes straight to recent_files_json with no error branch, so this command
    // always answers a list.
    return json::value(recent_files_json(scan_watched_folders()));
  });
}

}  // namespace kestrova::library
