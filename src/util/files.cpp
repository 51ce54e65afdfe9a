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
#include <utility>

#include "util/timestamp.hpp"
#include "util/utf8.hpp"

namespace kestrova::util {

namespace {

std::string temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  // GCC 12 at -O3 takes "." + string for a copy of 2^63 bytes (-Wrestrict or -Wstringop-overflow:
  // a false positive on its std::string, GCC bug 105329).
  return "." + target.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rng() % 1000000);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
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

// A regular file open for reading, with its status.
struct OpenFile {
  int fd;
  struct stat info;
};

// Opens a regular file (symbolic links followed) for reading. Non-blocking, so that opening a FIFO
// or a device never waits for a writer; anything but a regular file is closed again at once, a
// directory failing with the system's EISDIR text and the rest with "Not a regular file".
Result<OpenFile> open_regular(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno_error();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const Error error = errno_error();
    ::close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(info.st_mode) ? os_error_text(EISDIR) : "Not a regular file");
  }
  return OpenFile{fd, info};
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto file = open_regular(path);
  if (!file) return file.error();
  const int fd = file->fd;
  const ClosedAtEnd closed{fd};
  const struct stat& info = file->info;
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

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a link in /proc names, without the mark of an executable replaced since it started.
std::optional<std::string> proc_link(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n < 0 || static_cast<std::size_t>(n) == sizeof target) return std::nullopt;
  std::string text(target, static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

std::optional<std::string> proc_text(const std::string& path) {
  auto text = read_file(path, 4096);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::optional<long> atomic_temporary_writer(std::string_view name) {
  // The name temporary_name() makes: "." + target name + ".tmp-" + pid + "-" + count + "-" + draw.
  const std::size_t marker = name.rfind(".tmp-");
  if (!name.starts_with('.') || marker == std::string_view::npos || marker < 2) return std::nullopt;
  const std::string_view rest = name.substr(marker + 5);
  const std::size_t first = rest.find('-');
  const std::size_t second = first == std::string_view::npos ? first : rest.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view pid_text = rest.substr(0, first);
  if (!all_digits(pid_text) || pid_text.size() > 9 ||
      !all_digits(rest.substr(first + 1, second - first - 1)) ||
      !all_digits(rest.substr(second + 1)))
    return std::nullopt;
  const long pid = std::stol(std::string(pid_text));
  if (pid <= 0) return std::nullopt;
  return pid;
}

bool is_live_writer(long pid) {
  if (pid == static_cast<long>(::getpid())) return true;
  // Without the process table nothing can be told apart.
  if (!path_exists("/proc/self/stat")) return true;
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat info {};
  if (::stat(proc.c_str(), &info) != 0) return errno != ENOENT;
  // A running process, perhaps another program that was given the number since: one of this
  // program runs the same executable, or one of the same name (another build or an older version).
  const auto own_exe = proc_link("/proc/self/exe"), exe = proc_link(proc + "/exe");
  const bool same_exe = own_exe && exe && *own_exe == *exe;
  const auto own_comm = proc_text("/proc/self/comm"), comm = proc_text(proc + "/comm");
  if (own_comm && comm) return same_exe || *own_comm == *comm;
  if (own_exe && exe) return same_exe;
  return true;
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) remove_if_stale(*it);
}

void remove_if_stale(const std::filesystem::directory_entry& entry) {
  const auto pid = atomic_temporary_writer(entry.path().filename().string());
  if (!pid) return;
  struct stat info {};
  if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (!is_live_writer(*pid)) ::unlink(entry.path().c_str());
}

Result<FileReader> FileReader::open(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return file.error();
  const struct timespec& modified = file->info.st_mtim;
  return FileReader(file->fd, static_cast<std::uint64_t>(file->info.st_size),
                    static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), modified_ns_(other.modified_ns_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    modified_ns_ = other.modified_ns_;
  }
  return *this;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::string> FileReader::read_at(std::uint64_t offset, std::size_t count) const {
  std::string out(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, out.data() + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

Result<> create_dir_all(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

}  // namespace kestrova::util
