/*
 * Holds the steps of installing an update. running_executable reads /proc/self/exe and gives the
 * path that check_installable and replace_executable take. gunzip inflates the gzip data with zlib
 * under a 1 GiB cap. The functions share no state.
 */
#include "updater/install.hpp"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include "util/files.hpp"

namespace kestrova::updater {

namespace {

// An executable larger than this is no executable of ours.
constexpr std::size_t kMaxExecutableSize = std::size_t{1} << 30;

}  // namespace

Result<std::filesystem::path> running_executable() {
  std::string buffer(4096, '\0');
  // readlink adds no NUL terminator. A result that fills the whole buffer may have been cut short,
  // so it counts as a failure.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
    return fail("Could not find the application's executable: " + util::os_error_text(errno));
  buffer.resize(static_cast<std::size_t>(n));
  // The link of a process whose file was replaced names the old file with this suffix; the
  // path itself now holds the new one.
  constexpr std::string_view deleted = " (deleted)";
  if (buffer.ends_with(deleted)) buffer.resize(buffer.size() - deleted.size());
  return std::filesystem::path(buffer);
}

Result<> check_installable(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  // Write permission on the folder matters because the new file is created beside the executable
  // before it is renamed over it.
  if (::access(folder.c_str(), W_OK) != 0) {
    const int error = errno;
    return fail("Cannot install the update: the application's folder " + folder.string() +
                " is not writable by this user (" + util::os_error_text(error) +
                "). An application installed by the package manager is updated with the package "
                "manager.");
  }
  return {};
}

Result<std::string> gunzip(std::string_view compressed) {
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a bare zlib stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail("could not start decompressing");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    // Whatever inflate produced in this round is kept, even on an error, before the size cap is
    // checked.
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Past 1 GiB of output the loop stops as if memory had run out, and the data is then reported
    // as incomplete.
    if (out.size() > kMaxExecutableSize) status = Z_MEM_ERROR;
    // Z_BUF_ERROR while input remains keeps the loop going with fresh output room; with no input
    // left, it ends the loop and the data counts as cut short.
    if (status == Z_BUF_ERROR && stream.avail_in > 0) status = Z_OK;  // more output room
  }
  // Success needs the gzip end marker with every input byte consumed, so bytes after the first
  // gzip member are rejected.
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) return fail("the update file is not a complete gzip file");
  return out;
}

Result<> replace_executable(const std::filesystem::path& executable, std::string_view content) {
  return util::write_file_atomic(executable, content, 0755);
}

}  // namespace kestrova::updater
