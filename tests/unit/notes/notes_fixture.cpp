#include "notes_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "notes/notes_commands.hpp"
#include "util/path_hash.hpp"

namespace kestrova::notes::testing {

namespace fs = std::filesystem;

NotesTest::NotesTest() {
  std::string pattern = (fs::temp_directory_path() / "kestrova-notes-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = fs::canonical(pattern);
  home_ = root_ / "home";
  decks_ = root_ / "decks";
  fs::create_directories(home_);
  fs::create_directories(decks_);
  if (const char* h = std::getenv("HOME")) previous_home_ = h;
  ::setenv("HOME", home_.c_str(), 1);
  register_notes_commands(table_);
}

NotesTest::~NotesTest() {
  if (previous_home_) {
    ::setenv("HOME", previous_home_->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  std::error_code ec;
  fs::permissions(notes_folder(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path NotesTest::notes_file(const std::string& deck_path) const {
  return notes_folder() / (util::file_path_hash(deck_path) + ".json");
}

std::string NotesTest::write(const fs::path& path, const std::string& bytes) const {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path.string();
}

std::optional<std::string> NotesTest::read(const fs::path& path) const {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ipc::Answer NotesTest::call(const std::string& command, const boost::json::object& args) const {
  const ipc::CommandTable::Entry* entry = table_.find(command);
  if (entry == nullptr || !entry->sync) {
    ADD_FAILURE() << "no synchronous command " << command;
    return {};
  }
  return ipc::to_answer(entry->sync(ipc::Args(args, command)));
}

std::string notes_slide(const std::string& data_slide, const std::string& block_json) {
  return "<div class=\"slide\" data-slide=\"" + data_slide +
         "\">\n<script type=\"application/json\" class=\"slide-notes\">" + block_json +
         "</script>\n</div>\n";
}

}  // namespace kestrova::notes::testing
