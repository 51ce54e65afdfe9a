#pragma once
// Plain file access with the operating system's error texts ("No such file or directory (os error
// 2)"), for callers to put after their own prefix.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::util {

// The system's description of an errno value, with its number.
std::string os_error_text(int error_number);

// The most any file is read into memory: a deck, a stored record, a recording.
inline constexpr std::size_t kMaxReadBytes = std::size_t{512} << 20;

// The whole file as bytes. Only a regular file (symbolic links followed) is read: a directory fails
// with the system's EISDIR text, a FIFO, socket or device at once with "Not a regular file". A
// file of more than `max_bytes` fails with "larger than 512 MiB" (the limit's own size), however
// its size is reported: the buffer never grows past the limit.
Result<std::string> read_file(const std::filesystem::path& path,
                              std::size_t max_bytes = kMaxReadBytes);

// The same, and the bytes must be valid UTF-8 ("stream did not contain valid UTF-8").
Result<std::string> read_text_file(const std::filesystem::path& path,
                                   std::size_t max_bytes = kMaxReadBytes);

// True when the system can report the path's metadata, following symbolic links.
bool path_exists(const std::filesystem::path& path);

// What read_text_file says of bytes that are not UTF-8.
inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";

// Keeps a stored file that cannot be read beside itself before anything replaces it: in the same
// folder, under its name followed by ".damaged-" and the UTC time ("recent.json.damaged-
// 20261217T075012Z", then "-2", "-3" when that is taken). The file gets a second name (a copy where
// the file system has no links) and stays where it is, so the next write replaces only the old
// name. An existing file is never overwritten, and a file kept already (the same file or the same
// bytes under such a name) is not kept twice: that name is answered. The answer is the kept path;
// the error is the system's description.
Result<std::filesystem::path> keep_damaged_file(const std::filesystem::path& file);

// Whether a replaced file's permissions carry over to the new file.
enum class ExistingMode { replaced, kept };

// Replaces the file's content atomically: a temporary file in the same folder is written, flushed
// to disk and renamed over the target, so a crash or a full disk never leaves a truncated file.
// A symbolic link at `path` is replaced by the file, never written through. The new file is
// created with `mode` (less the umask), 0755 for an executable; with ExistingMode::kept, a regular
// file it replaces passes on its permission bits instead.
Result<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                           unsigned mode = 0644, ExistingMode existing = ExistingMode::replaced);

// Writes all of `bytes` to the newly created file open on `fd`, flushes it to disk and closes it.
// On failure the descriptor is closed and the file at `path` removed.
Result<> finish_new_file(int fd, const std::filesystem::path& path, std::string_view bytes);

// The process id in the name of a temporary file of write_file_atomic (".NAME.tmp-PID-N-R"), or
// nothing for any other name.
std::optional<long> atomic_temporary_writer(std::string_view name);

// Whether the process may still be writing its temporary files: this process, or another running
// process of this program (the same executable or the same process name). A process that cannot
// be looked at counts as running.
bool is_live_writer(long pid);

// Removes from the folder the temporary files that write_file_atomic left behind in processes
// that ended before renaming them (a crash, a kill). The temporary files of running writers are in
// flight and stay. Failures are ignored: a leftover only takes room.
void remove_stale_temporaries(const std::filesystem::path& folder);

// The same for one entry of a folder being listed: removed when it is such a leftover, kept
// otherwise.
void remove_if_stale(const std::filesystem::directory_entry& entry);

// A regular file open for reading at any offset (symbolic links followed), closed when the object
// goes. The error of open() is the system's description, or "Not a regular file".
class FileReader {
 public:
  static Result<FileReader> open(const std::filesystem::path& path);
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  ~FileReader();

  // The size when the file was opened.
  std::uint64_t size() const { return size_; }
  // The modification time when the file was opened, in nanoseconds since the epoch.
  std::int64_t modified_ns() const { return modified_ns_; }
  // Up to `count` bytes from `offset`: fewer at the end of the file, none past it.
  Result<std::string> read_at(std::uint64_t offset, std::size_t count) const;

 private:
  FileReader(int fd, std::uint64_t size, std::int64_t modified_ns)
      : fd_(fd), size_(size), modified_ns_(modified_ns) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t modified_ns_ = 0;
};

// Creates the folder with all its parents; an existing folder is fine.
Result<> create_dir_all(const std::filesystem::path& path);

}  // namespace kestrova::util
