#include "server/slots/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "server/deck/deck.hpp"
#include "server/slots/rules.hpp"
#include "util/files.hpp"

namespace kestrova::server {

namespace fs = std::filesystem;

namespace {

// Calls `visit(name, parts)` for every entry of the folder that the manifest lists.
template <class Visit>
void for_each_image(const fs::path& assets, Visit visit) {
  std::error_code ec;
  fs::directory_iterator it(assets, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code status_ec;
    const fs::file_status status = it->status(status_ec);  // follows a symbolic link
    if (status_ec || !fs::is_regular_file(status)) continue;
    const std::string name = it->path().filename().string();
    const FileNameParts parts = split_file_name(name);
    if (!parts.extension || !is_image_extension(*parts.extension)) continue;
    if (!is_valid_utf8(parts.stem)) continue;
    visit(name, parts);
  }
}

std::string unique_suffix() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(rng()));
  return text;
}

Error errno_error(int saved) {
  return fail(util::os_error_text(saved));
}

}  // namespace

std::map<std::string, std::string> read_image_manifest(const fs::path& assets) {
  std::map<std::string, std::string> images;
  for_each_image(assets, [&](const std::string&, const FileNameParts& parts) {
    images.insert_or_assign(std::string(parts.stem), image_path(parts.stem, *parts.extension));
  });
  return images;
}

Result<fs::path> write_temporary_image(const fs::path& assets, std::string_view image_name,
                                       std::string_view data) {
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = assets / (std::string(image_name) + "." + unique_suffix() + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 8)) return errno_error(errno);
  }
  if (auto written = util::finish_new_file(fd, temporary, data); !written) return written.error();
  return temporary;
}

Result<> finalize_image(const fs::path& temporary, const fs::path& image) {
  if (::rename(temporary.c_str(), image.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    return errno_error(saved);
  }
  if (const int dir = ::open(image.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void remove_other_slot_images(const fs::path& assets, std::string_view slot,
                              std::string_view kept_name) {
  std::vector<std::string> doomed;
  for_each_image(assets, [&](const std::string& name, const FileNameParts& parts) {
    if (parts.stem == slot && name != kept_name) doomed.push_back(name);
  });
  for (const std::string& name : doomed) ::unlink((assets / name).c_str());
}

}  // namespace kestrova::server
