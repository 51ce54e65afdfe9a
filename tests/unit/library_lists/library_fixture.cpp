/*
 * Implements the LibraryTest fixture. The constructor creates the work folder under the scratch
 * root, saves the current folder, moves into work() and registers the recent and folder commands
 * in table_, which call() dispatches through. The destructor moves back. The file helpers hand off
 * to shared test support, and the *_data variants resolve names under data(). Two static helpers
 * set or read a modification time through POSIX calls.
 */
#include "library_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/library_commands.hpp"
#include "support/run_command.hpp"

namespace kestrova::library::testing {

namespace fs = std::filesystem;

LibraryTest::LibraryTest() {
  fs::create_directories(work());
  previous_cwd_ = fs::current_path();
  // From here on, relative paths used by a test resolve inside work().
  fs::current_path(work());
  register_recent_commands(table_);
  register_folder_commands(table_);
}

LibraryTest::~LibraryTest() {
  fs::current_path(previous_cwd_);
}

std::string LibraryTest::write(const fs::path& path, const std::string& bytes) const {
  return test::write_file(path, bytes);
}

std::string LibraryTest::write_data(const std::string& name, const std::string& bytes) const {
  return write(data() / name, bytes);
}

std::optional<std::string> LibraryTest::read(const fs::path& path) const {
  return test::read_regular_file(path);
}

std::optional<std::string> LibraryTest::read_data(const std::string& name) const {
  return read(data() / name);
}

std::string LibraryTest::make_dir(const fs::path& path) const {
  fs::create_directories(path);
  return path.string();
}

void LibraryTest::set_mtime(const fs::path& path, std::int64_t seconds, long nanos) {
  // UTIME_OMIT leaves the access time as it is, and flag 0 makes the call follow a symbolic link
  // to its target.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::int64_t LibraryTest::mtime_of(const fs::path& path) {
  struct stat info {};
  // Gives -1 when stat fails; stat follows links to their target.
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtim.tv_sec;
}

std::vector<std::string> LibraryTest::data_file_names() const {
  return test::sorted_names(data());
}

ipc::Answer LibraryTest::call(const std::string& command, const boost::json::object& args) const {
  return test::run_command(table_, command, args);
}

}  // namespace kestrova::library::testing
