#pragma once
// The includes of a source tree as arrows between its folders: every quoted include that names a
// file of the tree (beside the including file, or from the tree's root) is one arrow.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrova::layout {

struct Include {
  std::string from;  // the including file, relative to the root ("server/http/listener.cpp")
  std::string to;    // the included file, relative to the root
};

std::vector<Include> read_includes(const std::filesystem::path& root);

// The folder of a file relative to the root ("" for a file at the root).
std::string folder_of(const std::string& file);

// True when the file lies in the folder or below it.
bool is_under(const std::string& file, const std::string& folder);

// The folders taking part in a cycle when each file counts as the top-level folder it lies in
// (files at the root count as ""): empty when the folders' arrows form no circle.
std::set<std::string> top_level_cycles(const std::vector<Include>& includes);

}  // namespace kestrova::layout
