#include "library_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "library/library_commands.hpp"

namespace kestrova::library::testing {

namespace fs = std::filesystem;

LibraryTest::LibraryTest() {
  std::string pattern = (fs::temp_directory_path() / "kestrova-library-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = fs::canonical(pattern);
  home_ = root_ / "home";
  work_ = root_ / "work";
  fs::create_directories(home_);
  fs::create_directories(work_);
  if (const char* h = std::getenv("HOME")) previous_home_ = h;
  ::setenv("HOME", home_.c_str(), 1);
  previous_cwd_ = fs::current_path();
  fs::current_path(work_);
  register_recent_commands(table_);
  register_folder_commands(table_);
}

LibraryTest::~LibraryTest() {
  fs::current_path(previous_cwd_);
  if (previous_home_) {
    ::setenv("HOME", previous_home_->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string LibraryTest::write(const fs::path& path, const std::string& bytes) const {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path.string();
}

std::string LibraryTest::write_data(const std::string& name, const std::string& bytes) const {
  return write(data() / name, bytes);
}

std::optional<std::string> LibraryTest::read(const fs::path& path) const {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::string> LibraryTest::read_data(const std::string& name) const {
  return read(data() / name);
}

std::string LibraryTest::make_dir(const fs::path& path) const {
  fs::create_directories(path);
  return path.string();
}

void LibraryTest::set_mtime(const fs::path& path, std::int64_t seconds, long nanos) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::int64_t LibraryTest::mtime_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtim.tv_sec;
}

std::vector<std::string> LibraryTest::data_file_names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

ipc::Answer LibraryTest::call(const std::string& command, const boost::json::object& args) const {
  const ipc::CommandTable::Entry* entry = table_.find(command);
  if (entry == nullptr || !entry->sync) {
    ADD_FAILURE() << "no synchronous command " << command;
    return {};
  }
  return ipc::to_answer(entry->sync(ipc::Args(args, command)));
}

}  // namespace kestrova::library::testing
