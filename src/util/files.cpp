#include "util/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "util/timestamp.hpp"
#include "util/utf8.hpp"

namespace kestrova::util {

namespace {

std::string temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return "." + target.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rng() % 1000000);
}

Error errno_error() {
  return fail(os_error_text(errno));
}

struct ClosedAtEnd {
  int fd;
  ~ClosedAtEnd() { ::close(fd); }
};

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Whether the file holds a byte at `offset`, found by reading there. A few bytes are asked for, as
// some of the system's files refuse a read shorter than their record (8 bytes for a page map). A
// file that cannot be read at an offset answers false, and the read itself then counts.
bool has_byte_at(int fd, std::size_t offset) {
  char probe[8];
  for (;;) {
    const ssize_t n = ::pread(fd, probe, sizeof probe, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Gives the buffer room for exactly `capacity` bytes, where reserve() on a filled string may take
// twice its size.
void grow_to(std::string& out, std::size_t capacity) {
  std::string larger;
  larger.reserve(capacity);
  larger.append(out);
  out.swap(larger);
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking, so that opening a FIFO or a device never waits for a writer; only regular files
  // are read past that point.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno_error();
  const ClosedAtEnd closed{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno_error();
  if (!S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
    return fail("Not a regular file");
  }
  // The reported size is only a hint: the system's own files report 0 or any size at all, and
  // their content can run to hundreds of gigabytes. A byte at the limit settles it before anything
  // is read.
  const auto too_large = [max_bytes] { return fail("larger than " + size_text(max_bytes)); };
  if (has_byte_at(fd, max_bytes)) return too_large();
  std::string out;
  if (info.st_size > 0) out.reserve(std::min(static_cast<std::size_t>(info.st_size), max_bytes));
  char buffer[65536];
  for (;;) {
    // One byte more than the limit leaves room for, so that a file grown meanwhile is caught.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max_bytes - out.size() + 1));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (got > max_bytes - out.size()) return too_large();
    if (got > out.capacity() - out.size()) {
      grow_to(out, std::min(std::max(2 * out.capacity(), out.size() + got), max_bytes));
    }
    out.append(buffer, got);
  }
  return out;
}

Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto bytes = read_file(path, max_bytes);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return fail(std::string(kNotUtf8Text));
  return bytes;
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

namespace {

// "20261217T075012Z": the time as a file name holds it best.
std::string compact_timestamp(std::uint64_t seconds) {
  std::string text = format_timestamp(seconds);
  std::erase_if(text, [](char c) { return c == '-' || c == ':'; });
  return text;
}

// Whether `kept` already holds the damaged file: the same file, or the same bytes.
bool holds_same(const std::filesystem::path& kept, const struct stat& original,
                const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(kept.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_dev == original.st_dev && info.st_ino == original.st_ino) return true;
  if (info.st_size != original.st_size) return false;
  auto a = read_file(kept);
  auto b = read_file(file);
  return a && b && *a == *b;
}

std::optional<std::filesystem::path> find_kept(const std::filesystem::path& file,
                                               const struct stat& original) {
  const std::string prefix = file.filename().string() + ".damaged-";
  std::error_code ec;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix) &&
        holds_same(it->path(), original, file)) {
      return it->path();
    }
  }
  return std::nullopt;
}

// A new file at `target` holding the bytes of `file`; EEXIST when the name is taken.
Result<> copy_to_new(const std::filesystem::path& file, const std::filesystem::path& target,
                     int& error_number) {
  auto bytes = read_file(file);
  if (!bytes) return bytes.error();
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_number = errno;
    return errno_error();
  }
  return finish_new_file(fd, target, *bytes);
}

// The new name is on disk before anything replaces the old one.
std::filesystem::path synced(const std::filesystem::path& kept) {
  if (const int dir = ::open(kept.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return kept;
}

}  // namespace

Result<std::filesystem::path> keep_damaged_file(const std::filesystem::path& file) {
  // A symbolic link is followed: the file it leads to is what is kept.
  struct stat original {};
  if (::stat(file.c_str(), &original) != 0) return errno_error();
  if (auto kept = find_kept(file, original)) return *kept;
  const std::string base =
      std::filesystem::absolute(file).string() + ".damaged-" + compact_timestamp(now_seconds());
  for (int n = 1; n <= 1000; ++n) {
    const std::filesystem::path target = n == 1 ? base : base + "-" + std::to_string(n);
    if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return synced(target);
    }
    if (errno == EEXIST) continue;
    // No second name on this file system (or for this file): a copy of the bytes instead.
    int copy_error = 0;
    auto copied = copy_to_new(file, target, copy_error);
    if (copied) return synced(target);
    if (copy_error == EEXIST) continue;
    return copied.error();
  }
  return fail(os_error_text(EEXIST));
}

Result<> finish_new_file(int fd, const std::filesystem::path& path, std::string_view bytes) {
  auto abandon = [&](int saved) {
    ::close(fd);
    ::unlink(path.c_str());
    return fail(os_error_text(saved));
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(path.c_str());
    return fail(os_error_text(saved));
  }
  return {};
}

Result<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                           ExistingMode existing) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::filesystem::path temp = folder / temporary_name(path);
  // Not following a link: a link is replaced, and so has no mode to pass on.
  struct stat old {};
  const bool keep_mode =
      existing == ExistingMode::kept && ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return errno_error();
  if (keep_mode && ::fchmod(fd, old.st_mode & 0777) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(os_error_text(saved));
  }
  if (auto written = finish_new_file(fd, temp, bytes); !written) return written;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    return fail(os_error_text(saved));
  }
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<> create_dir_all(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

}  // namespace kestrova::util
