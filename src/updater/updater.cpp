/*
 * Checks for a newer release, downloads and verifies it, and installs it, keeping state between
 * the steps in an Updater. check stores the offered Release in found_; download copies found_,
 * fetches the file into a DownloadSink, verifies the signature and trusted comment, decompresses
 * it and stores the result in downloaded_; install takes downloaded_ and replaces the executable.
 * mutex_ is held only while found_ or downloaded_ is read or written, so the network work runs
 * unlocked.
 */
#include "updater/updater.hpp"

#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/release_comment.hpp"
#include "updater/semver.hpp"

namespace kestrova::updater {

namespace {

// The manifest is small; anything longer is not one.
constexpr std::size_t kMaxManifestSize = 1 << 20;

// The address that answered, which a redirect may have changed.
Result<> answered_over_https(const http::Head& head, std::string_view what) {
  // head.url is the final address after redirects, so a request that ended on another scheme is
  // refused.
  if (http::is_https(head.url)) return {};
  return fail(std::string(what) + " was answered from " + head.url +
              ", which is not an https address");
}

// Collects the update file and reports each piece as it arrives.
class DownloadSink final : public http::BodySink {
 public:
  explicit DownloadSink(const DownloadListener& listener) : listener_(listener) {}

  bool accept(const http::Head& head) override {
    DownloadEvent started;
    // An unparsable Content-Length is ignored and the event then carries no length.
    if (const std::string* length = head.find("Content-Length")) {
      try {
        started.content_length = std::stoull(*length);
      } catch (const std::exception&) {
      }
    }
    // Refusing in accept stops the transfer before any body arrives; too_large_ lets the caller
    // report the reason.
    if (started.content_length && *started.content_length > kMaxUpdateFileSize) {
      too_large_ = true;
      return false;
    }
    if (listener_) listener_(started);
    return true;
  }

  bool write(std::string_view bytes) override {
    // The running total is checked before appending, so body_ never exceeds kMaxUpdateFileSize,
    // with or without a Content-Length.
    if (body_.size() + bytes.size() > kMaxUpdateFileSize) {
      too_large_ = true;
      return false;
    }
    body_.append(bytes);
    if (listener_) {
      // An empty listener gets no events; each progress event carries the size of this piece only.
      DownloadEvent progress{DownloadEvent::Kind::progress, std::nullopt, bytes.size()};
      listener_(progress);
    }
    return true;
  }

  bool too_large() const { return too_large_; }
  const std::string& body() const { return body_; }

 private:
  // A reference: the sink must not outlive the listener it was built with.
  const DownloadListener& listener_;
  std::string body_;
  bool too_large_ = false;
};

}  // namespace

Updater::Updater(UpdaterSettings settings, std::shared_ptr<http::Client> client)
    : settings_(std::move(settings)), client_(std::move(client)) {}

Result<std::optional<Release>> Updater::check() {
  const auto failed = [](std::string why) { return fail("Failed to check for updates: " + why); };
  if (!http::is_https(settings_.endpoint))
    return failed("the update endpoint " + settings_.endpoint + " is not an https address");
  auto current = parse_version(settings_.current_version);
  if (!current) return failed(current.error().text);
  // One byte over the limit is asked for, so a body longer than kMaxManifestSize can be told from
  // one that just fits.
  auto response = client_->get(settings_.endpoint, kMaxManifestSize + 1, http::Schemes::https_only);
  if (!response) return failed(response.error().text);
  if (auto secure = answered_over_https(response->head, "the manifest"); !secure)
    return failed(secure.error().text);
  if (!response->body) return failed(response->body.error().text);
  if (response->head.status != 200)
    return failed("the manifest answered with status " + std::to_string(response->head.status));
  if (response->body->size() > kMaxManifestSize) return failed("the manifest is too large");
  auto release = parse_manifest(*response->body, settings_.platform);
  if (!release) return failed(release.error().text);
  // parse_manifest has checked the version's form.
  const bool newer = compare(parse_version(release->version).value(), *current) > 0;
  // found_ is set or cleared by every check that gets this far, so download uses the latest
  // result.
  std::lock_guard lock(mutex_);
  if (!newer) {
    found_.reset();
    return std::optional<Release>();
  }
  found_ = *release;
  return std::optional<Release>(std::move(*release));
}

Result<> Updater::download(const DownloadListener& listener) {
  std::optional<Release> release;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock so a concurrent check cannot change the release during the download.
    release = found_;
  }
  if (!release) return fail("Failed to install the update: no newer version was found by a check");
  // Refused before anything is downloaded.
  if (auto installable = check_installable(settings_.executable); !installable)
    return installable.error();
  const auto failed = [](std::string why) { return fail("Failed to install the update: " + why); };
  // Key and signature are parsed before fetching, so bad settings or a bad manifest signature fail
  // without a download.
  auto key = parse_public_key_base64(settings_.pubkey_base64);
  if (!key) return failed("the configured key is not usable: " + key.error().text);
  auto signature = parse_signature(release->signature);
  if (!signature) return failed(signature.error().text);
  if (!http::is_https(release->url))
    return failed("the update's address " + release->url + " is not an https address");

  DownloadSink sink(listener);
  auto fetched = client_->fetch(release->url, sink, http::Schemes::https_only);
  // Checked first, so the size reason is reported whatever fetch returns after the sink refused.
  if (sink.too_large()) return failed("the update file is larger than 512 MiB");
  if (!fetched) return failed("the download failed: " + fetched.error().text);
  if (auto secure = answered_over_https(fetched->head, "the update file"); !secure)
    return failed(secure.error().text);
  if (!fetched->body) return failed("the download failed: " + fetched->body.error().text);
  if (fetched->head.status != 200)
    return failed("the download answered with status " + std::to_string(fetched->head.status));

  // The signature covers the compressed file, so it is checked before gunzip.
  if (auto verified = verify(*key, *signature, sink.body()); !verified)
    return failed(verified.error().text);
  // The manifest is not signed: only the verified comment says which release this file is.
  const ExpectedRelease expected{release->version, settings_.current_version, settings_.platform};
  if (auto named = check_release_comment(signature->trusted_comment, expected); !named)
    return failed(named.error().text);
  // Only after both checks pass is the file decompressed and kept for install.
  auto executable = gunzip(sink.body());
  if (!executable) return failed(executable.error().text);
  std::lock_guard lock(mutex_);
  downloaded_ = std::move(*executable);
  return {};
}

Result<> Updater::install() {
  std::optional<std::string> executable;
  {
    std::lock_guard lock(mutex_);
    // Moved out under the lock, so a second install finds nothing; after a failed replacement the
    // update must be downloaded again.
    executable = std::move(downloaded_);
    downloaded_.reset();
  }
  if (!executable) return fail("Failed to install the update: no update was downloaded");
  if (auto replaced = replace_executable(settings_.executable, *executable); !replaced)
    return fail("Failed to install the update: could not replace " + settings_.executable.string() +
                ": " + replaced.error().text);
  std::lock_guard lock(mutex_);
  // After a replacement found_ is cleared, so a further download needs a new check first.
  found_.reset();
  return {};
}

Result<> Updater::download_and_install(const DownloadListener& listener) {
  // download's error is returned unchanged and install is then skipped.
  if (auto downloaded = download(listener); !downloaded) return downloaded;
  return install();
}

}  // namespace kestrova::updater
