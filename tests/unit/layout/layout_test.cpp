// What may depend on what in src/: the application's command table and start-up at the top, the
// modules below it in folders whose includes form no circle, the deck parser standing alone, the
// server's http folder as transport only, GTK and WebKit in the shell's one backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "include_graph.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::layout {
namespace {

namespace fs = std::filesystem;

// An include that breaks a rule: the rule, the including file, the included one.
struct Rule {
  const char* name;
  std::function<bool(const Include&)> broken;
};

const Rule kRules[] = {
    {"a module reaches back up to the files at the top of src/",
     [](const Include& i) { return !folder_of(i.from).empty() && folder_of(i.to).empty(); }},
    {"the deck parser depends on nothing",
     [](const Include& i) { return is_under(i.from, "deck") && !is_under(i.to, "deck"); }},
    {"the library does not depend on the server",
     [](const Include& i) { return is_under(i.from, "library") && is_under(i.to, "server"); }},
    {"the server's http folder is transport: nothing else of the server",
     [](const Include& i) {
       return is_under(i.from, "server/http") && is_under(i.to, "server") &&
              !is_under(i.to, "server/http");
     }},
    {"the shell's backend-neutral part knows no backend",
     [](const Include& i) {
       return is_under(i.from, "shell") && !is_under(i.from, "shell/gtk") &&
              is_under(i.to, "shell/gtk");
     }},
};

TEST(Layout, EveryIncludeKeepsTheRules) {
  const std::vector<Include> includes = read_includes(KESTROVA_SOURCE_DIR);
  ASSERT_GT(includes.size(), 100u) << "the source tree was not read";
  for (const Rule& rule : kRules) {
    for (const Include& include : includes) {
      EXPECT_FALSE(rule.broken(include))
          << rule.name << ": " << include.from << " includes " << include.to;
    }
  }
}

TEST(Layout, TheModulesIncludesFormNoCircle) {
  EXPECT_EQ(top_level_cycles(read_includes(KESTROVA_SOURCE_DIR)), std::set<std::string>{});
}

TEST(Layout, OnlyTheShellsBackendSeesGtkAndWebKit) {
  for (const auto& entry : fs::recursive_directory_iterator(KESTROVA_SOURCE_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = entry.path().lexically_relative(KESTROVA_SOURCE_DIR).string();
    if (is_under(file, "shell/gtk")) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      for (const char* header : {"<gtk/", "<webkit2/", "<glib", "<gio/", "<gdk/"}) {
        EXPECT_EQ(line.find(std::string("#include ") + header), std::string::npos)
            << file << ": " << line;
      }
    }
  }
}

// The reading itself, on a small tree: includes beside the file and from the root, an include of
// a system header or of a missing file, and a circle through two folders.
TEST(IncludeGraph, ReadsTheTreesOwnIncludesAndFindsCircles) {
  test::ScratchFolder tree("kestrova-layout");
  const auto put = [&](const std::string& file, const std::string& text) {
    test::write_file(tree.path() / file, text);
  };
  put("top.hpp", "#pragma once\n");
  put("a/x.hpp", "#include \"b/y.hpp\"\n#include <vector>\n#include \"missing.hpp\"\n");
  put("a/x.cpp", "#include \"x.hpp\"\n  #  include \"top.hpp\"\n");
  put("b/y.hpp", "#include \"c/z.hpp\"\n");
  put("c/z.hpp", "// #include \"a/x.hpp\" is only a comment\n");
  put("c/notes.txt", "#include \"a/x.hpp\"\n");

  std::vector<std::string> arrows;
  for (const Include& i : read_includes(tree.path())) arrows.push_back(i.from + " > " + i.to);
  std::sort(arrows.begin(), arrows.end());
  EXPECT_EQ(arrows, (std::vector<std::string>{"a/x.cpp > a/x.hpp", "a/x.cpp > top.hpp",
                                              "a/x.hpp > b/y.hpp", "b/y.hpp > c/z.hpp"}));
  EXPECT_EQ(top_level_cycles(read_includes(tree.path())), std::set<std::string>{});

  put("c/z.hpp", "#include \"a/x.hpp\"\n");
  EXPECT_EQ(top_level_cycles(read_includes(tree.path())), (std::set<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(kRules[0].broken({"a/x.cpp", "top.hpp"}));
  EXPECT_FALSE(kRules[0].broken({"main.cpp", "top.hpp"}));
}

}  // namespace
}  // namespace kestrova::layout
