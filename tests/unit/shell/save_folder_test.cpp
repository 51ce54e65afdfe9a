// Where a save dialog opens for what the page proposes: never in the folder the program was
// started from.
#include <gtest/gtest.h>

#include <set>

#include "shell/save_folder.hpp"

namespace kestrova::shell {
namespace {

namespace fs = std::filesystem;

// The fake filesystem treats only the set's paths as existing folders. Absolute folders are used
// when they exist, in this order: the proposed path's folder, then the last folder, then home. A
// relative last folder or home is skipped even though "relative" is in the set. The folder is left
// empty when none qualifies.
TEST(SaveDialogStart, ABareNameOpensInTheLastFolderOrHome) {
  const std::set<fs::path> folders{"/home/ana", "/home/ana/Music", "/srv/talks", "relative"};
  const IsFolder is_folder = [&](const fs::path& p) { return folders.contains(p); };
  const std::optional<fs::path> home = fs::path("/home/ana");
  const std::optional<fs::path> music = fs::path("/home/ana/Music");
  const std::optional<fs::path> none;
  const struct {
    const char* name;
    std::optional<std::string> default_path;
    std::optional<fs::path> last, home;
    std::optional<fs::path> folder;
    // A relative proposal keeps only its final component. An absolute folder, an empty path, "."
    // or no proposal at all give an empty name.
    std::string file;
  } cases[] = {
      {"the panel's name, first export", "slide-3.webm", none, home, home, "slide-3.webm"},
      {"the panel's name, after an export", "slide-3.webm", music, home, music, "slide-3.webm"},
      {"the last folder is gone", "slide-1.wav", fs::path("/home/ana/Gone"), home, home,
       "slide-1.wav"},
      {"a relative last folder", "slide-1.wav", fs::path("relative"), home, home, "slide-1.wav"},
      {"no home either", "slide-1.wav", none, none, none, "slide-1.wav"},
      {"a relative home", "slide-1.wav", none, fs::path("relative"), none, "slide-1.wav"},
      {"a relative folder keeps only the name", "relative/slide-2.ogg", none, home, home,
       "slide-2.ogg"},
      {"an absolute path", "/srv/talks/intro.wav", music, home, fs::path("/srv/talks"),
       "intro.wav"},
      {"an absolute path whose folder is gone", "/srv/gone/intro.wav", music, home, music,
       "intro.wav"},
      {"an absolute folder", "/srv/talks", music, home, fs::path("/srv/talks"), ""},
      {"a relative folder", "relative", none, home, home, "relative"},
      {"nothing proposed", std::nullopt, music, home, music, ""},
      {"an empty path", "", none, home, home, ""},
      {"a dot", ".", none, home, home, ""},
  };
  // Rows differ only in their inputs. The row's name labels any failure.
  for (const auto& c : cases) {
    const SaveDialogStart start = save_dialog_start(c.default_path, c.last, c.home, is_folder);
    EXPECT_EQ(start.folder, c.folder) << c.name;
    EXPECT_EQ(start.name, c.file) << c.name;
  }
}

// Only an absolute path yields a folder, including "/" for a file at the root. A relative or empty
// path gives nothing, so a relative save never sets where the next dialog opens.
TEST(SaveDialogStart, TheNextDialogOpensWhereTheLastSaved) {
  EXPECT_EQ(folder_saved_to("/home/ana/Music/slide-3.webm"), fs::path("/home/ana/Music"));
  EXPECT_EQ(folder_saved_to("/slide-3.webm"), fs::path("/"));
  EXPECT_EQ(folder_saved_to("slide-3.webm"), std::nullopt);
  EXPECT_EQ(folder_saved_to("Music/slide-3.webm"), std::nullopt);
  EXPECT_EQ(folder_saved_to(""), std::nullopt);
}

}  // namespace
}  // namespace kestrova::shell
