// The native open-file, choose-folder and save dialogs: GtkFileChooserNative, shown on the main
// thread over the main window while the asking coroutine waits.
#include <filesystem>
#include <vector>

#include "config/settings.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/save_folder.hpp"
#include "util/ascii.hpp"
#include "util/data_dir.hpp"

namespace kestrova::shell::gtk {

namespace asio = boost::asio;

namespace {

using Answer = std::optional<std::string>;
using Answers = std::optional<std::vector<std::string>>;

// "html" matches "*.html" and "*.HTML" alike: "*.[hH][tT][mM][lL]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // Each ASCII letter becomes a bracket pair of its lower and upper case, and any other
    // character is copied as it is. For example, "mp3" becomes "*.[mM][pP]3".
    if (util::is_ascii_letter(c)) {
      pattern += '[';
      pattern += util::ascii_lower(c);
      pattern += util::ascii_upper(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Adds one named GtkFileFilter per spec filter, with one case-blind glob per extension.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& default_path) {
  // A missing or empty default leaves the chooser at its own starting folder.
  if (!default_path || default_path->empty()) return;
  namespace fs = std::filesystem;
  const fs::path path(*default_path);
  std::error_code ec;
  // Uses the error_code overloads, so a missing or unreadable path tests false instead of
  // throwing. An existing folder opens as itself. Otherwise the parent opens when it is a folder,
  // so "/home/u/notes.txt" opens "/home/u".
  if (fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && fs::is_directory(path.parent_path(), ec))
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
}

void apply_save_start(GtkFileChooser* chooser, const std::optional<std::string>& default_path,
                      const std::optional<std::filesystem::path>& last_folder) {
  std::optional<std::filesystem::path> home;
  if (auto found = util::home_dir()) home = *found;
  // save_dialog_start picks the folder and the suggested name from the default path, the last
  // folder saved to, and the home folder when it is known. The folder test it receives reports
  // false rather than throwing.
  const SaveDialogStart start =
      save_dialog_start(default_path, last_folder, home, [](const std::filesystem::path& folder) {
        std::error_code ec;
        return std::filesystem::is_directory(folder, ec);
      });
  if (start.folder) gtk_file_chooser_set_current_folder(chooser, start.folder->c_str());
  if (!start.name.empty()) gtk_file_chooser_set_current_name(chooser, start.name.c_str());
}

// Runs once, on the dialog's answer. Accepting with no file names gives no answer, the same as
// cancelling. Each name and the list are freed here. The heap Done is called, then deleted, and
// the reference from gtk_file_chooser_native_new is dropped.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* done = static_cast<Done<Answers>*>(data);
  Answers answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    answer.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = names; it != nullptr; it = it->next) {
      answer->emplace_back(static_cast<const char*>(it->data));
      g_free(it->data);
    }
    g_slist_free(names);
    if (answer->empty()) answer.reset();
  }
  (*done)(std::move(answer));
  delete done;
  g_object_unref(dialog);
}

}  // namespace

asio::awaitable<Answers> GtkShell::run_chooser(GtkFileChooserAction action, DialogSpec spec,
                                               bool multiple) {
  // on_main_async runs the lambda on the main thread, and the awaitable completes when `done` is
  // called. The dialog is parented to the main window.
  return on_main_async<Answers>(
      [this, action, spec = std::move(spec), multiple](Done<Answers> done) {
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            spec.title.c_str(), window(config::main_window.label), action, nullptr, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        add_filters(chooser, spec.filters);
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
          apply_save_start(chooser, spec.default_path, last_save_folder_);
          // Makes GTK ask before replacing a file that already exists.
          gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
          // Main thread, as is the dialog's answer: the next save dialog opens where this one
          // saved.
          done = [this, done = std::move(done)](Answers answer) {
            if (answer) {
              // The first path is the saved file. When folder_saved_to yields no folder, the
              // previous folder is kept.
              if (auto folder = folder_saved_to(answer->front())) last_save_folder_ = *folder;
            }
            done(std::move(answer));
          };
        } else {
          apply_default_path(chooser, spec.default_path);
        }
        gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        // The callback outlives this lambda, so `done` moves to the heap, where on_response
        // deletes it.
        g_signal_connect(dialog, "response", G_CALLBACK(&on_response),
                         new Done<Answers>(std::move(done)));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
      });
}

asio::awaitable<Answer> GtkShell::run_dialog(GtkFileChooserAction action, DialogSpec spec) {
  // Single choice, so the first path is the only one. Unlike choose, this path does no UTF-8
  // check.
  auto chosen = run_chooser(action, std::move(spec), false);
  Answers answers = co_await std::move(chosen);
  if (!answers) co_return std::nullopt;
  co_return std::move(answers->front());
}

asio::awaitable<Result<Answers>> GtkShell::choose(FileDialogOptions options) {
  // Picks folder mode or file mode from options.directory, and multi-select from options.multiple.
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  auto chosen = run_chooser(action, std::move(options.spec), options.multiple);
  Answers answers = co_await std::move(chosen);
  // A single path that is not valid UTF-8 fails the whole answer. A cancelled dialog skips the
  // check and answers nothing.
  if (answers) {
    for (const std::string& path : *answers) {
      // The page reads text; a file name in another encoding would reach it as a different name.
      if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
        co_return fail("Failed to read the chosen path: it is not valid UTF-8");
    }
  }
  co_return answers;
}

asio::awaitable<Answer> GtkShell::open_file_dialog(DialogSpec spec) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_OPEN, std::move(spec));
}

asio::awaitable<Answer> GtkShell::pick_folder_dialog(DialogSpec spec) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, std::move(spec));
}

// The save action gets the folder start, the overwrite check and the remembered folder that
// run_chooser sets up for it.
asio::awaitable<Answer> GtkShell::save_file_dialog(DialogSpec spec) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_SAVE, std::move(spec));
}

}  // namespace kestrova::shell::gtk
