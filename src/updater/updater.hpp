#pragma once
// The self-updater: asks the manifest at the endpoint whether a newer release exists, downloads
// its file, checks the minisign signature with the configured key and the version and platform
// the signature names, and only then replaces the executable. Every request is https only, on
// every redirect.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/client.hpp"
#include "updater/manifest.hpp"
#include "util/result.hpp"

namespace kestrova::updater {

struct UpdaterSettings {
  std::string endpoint;       // the manifest's https address
  std::string pubkey_base64;  // Base64 of the minisign public-key file
  std::string current_version;
  std::filesystem::path executable;  // the file an update replaces
  std::string platform = std::string(kPlatform);
};

// What the page is told while the update file arrives.
struct DownloadEvent {
  enum class Kind { started, progress };
  Kind kind = Kind::started;
  std::optional<std::uint64_t> content_length;  // started: from the response, when it says
  std::uint64_t chunk_length = 0;               // progress: the bytes of this piece
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// The update files accepted, at most.
inline constexpr std::size_t kMaxUpdateFileSize = std::size_t{512} << 20;

// One check and one installation at a time (the caller serialises them).
class Updater {
 public:
  Updater(UpdaterSettings settings, std::shared_ptr<http::Client> client);

  // The release when its version is strictly greater than the running one, else no value; the
  // found release is kept for `download_and_install`.
  Result<std::optional<Release>> check();

  // Downloads the release found by the last check and verifies its signature, which must name
  // that version, newer than the running one, for this platform; the checked executable is kept
  // for `install`.
  Result<> download(const DownloadListener& listener);
  // Replaces the executable with the one the last `download` verified.
  Result<> install();
  // Both, one after the other.
  Result<> download_and_install(const DownloadListener& listener);

  const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
  std::shared_ptr<http::Client> client_;
  std::mutex mutex_;
  std::optional<Release> found_;
  std::optional<std::string> downloaded_;  // the verified, unpacked executable
};

}  // namespace kestrova::updater
