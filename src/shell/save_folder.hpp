#pragma once
// Where a save dialog opens. The page proposes a bare file name ("slide-3.webm"); a dialog given
// no folder would open in the folder the program was started from, which means nothing to the
// user. It opens instead in the folder last saved to in this run, else in the home folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::shell {

struct SaveDialogStart {
  std::optional<std::filesystem::path> folder;  // nothing: the dialog's own choice
  std::string name;                             // the proposed file name; empty for none
};

using IsFolder = std::function<bool(const std::filesystem::path&)>;

// `default_path` as the page gave it: an absolute folder opens there; an absolute file path opens
// in its folder when that still exists, with its name; anything else keeps only its file name and
// opens in `last_folder` or else `home`, the first of them that is an absolute path to a folder.
// A relative path never names a folder: it would be taken from the working folder.
SaveDialogStart save_dialog_start(const std::optional<std::string>& default_path,
                                  const std::optional<std::filesystem::path>& last_folder,
                                  const std::optional<std::filesystem::path>& home,
                                  const IsFolder& is_folder);

// The folder to open the next save dialog of this run in, after one answered `chosen`: its parent
// folder, when `chosen` is an absolute path.
std::optional<std::filesystem::path> folder_saved_to(const std::string& chosen);

}  // namespace kestrova::shell
