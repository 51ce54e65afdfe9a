/*
 * Picks the folder and proposed name a save dialog opens with, and remembers where a save went.
 * The file system is consulted only through the is_folder callback, and a candidate must also be
 * absolute to be used.
 */
#include "shell/save_folder.hpp"

namespace kestrova::shell {

namespace fs = std::filesystem;

SaveDialogStart save_dialog_start(const std::optional<std::string>& default_path,
                                  const std::optional<fs::path>& last_folder,
                                  const std::optional<fs::path>& home, const IsFolder& is_folder) {
  const auto usable = [&](const fs::path& folder) {
    return folder.is_absolute() && is_folder(folder);
  };
  SaveDialogStart start;
  if (default_path && !default_path->empty()) {
    const fs::path path(*default_path);
    // An absolute path to an existing folder opens there with no proposed name.
    if (usable(path)) return {path, ""};
    const std::string name = path.filename().string();
    // A path ending in "." or ".." proposes no name. "slide-3.webm" proposes itself and, having no
    // parent, falls through to last_folder or home.
    if (name != "." && name != "..") start.name = name;
    if (path.has_parent_path() && usable(path.parent_path())) {
      start.folder = path.parent_path();
      return start;
    }
  }
  // last_folder is tried before home; when neither is an absolute folder, folder stays empty and
  // the dialog chooses.
  for (const auto& folder : {last_folder, home}) {
    if (folder && usable(*folder)) {
      start.folder = *folder;
      break;
    }
  }
  return start;
}

std::optional<fs::path> folder_saved_to(const std::string& chosen) {
  const fs::path path(chosen);
  // A relative answer, or one with no parent, gives no folder.
  if (!path.is_absolute() || !path.has_parent_path()) return std::nullopt;
  return path.parent_path();
}

}  // namespace kestrova::shell
