/*
 * Integration tests for the updater. Each test publishes a release by running the release helper
 * with a fresh key, serves the manifest and the gzip update file from loopback servers, and drives
 * an Updater through check, download and install against a copy of an old payload executable. The
 * HTTPS server's self-signed certificate is trusted only through the ca.pem the fixture writes.
 * Both fixture servers answer from one shared Routes table, so a route set once is served over
 * https and over plain http. Failing cases must leave the executable byte-identical and still
 * printing the old version. Successful ones must leave the new build in its place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include <boost/asio/thread_pool.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <future>

#include "ipc/dispatcher.hpp"
#include "loopback_server.hpp"
#include "support/gzip.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/release_signing.hpp"
#include "updater/updater.hpp"
#include "updater/updater_plugin.hpp"
#include "util/files.hpp"

namespace kestrova::updater {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::Reply;

using test::gzip;

// Standard output of a program run without a shell's help.
std::string run(const fs::path& program) {
  // The path is wrapped in single quotes so a temporary folder name with spaces stays one word.
  std::FILE* pipe = ::popen(("'" + program.string() + "'").c_str(), "r");
  // A marker text instead of output makes a version comparison fail rather than crash the test.
  if (pipe == nullptr) return "(could not run)";
  std::string out;
  // fgets reads at most 255 bytes a call; longer lines arrive in pieces but concatenate to the
  // same text.
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  // The exit status is dropped; callers compare only what the program printed.
  return out;
}

// Collects every event handed to the listener. The mutex lets the listener be called from any
// thread. Tests read events only after the download call has returned.
struct Recorded {
  std::mutex mutex;
  std::vector<DownloadEvent> events;
  // The lambda captures this, so the Recorded must outlive every call made through the returned
  // listener.
  DownloadListener listener() {
    return [this](const DownloadEvent& event) {
      std::lock_guard lock(mutex);
      events.push_back(event);
    };
  }
};

// One published release: the maker's key, an update file, and the manifest the release helper
// wrote for it, served over HTTPS from a certificate the client trusts only through its CA file.
class UpdaterTest : public ::testing::Test {
 protected:
  // The pid and the test's name keep each test and each concurrent run in its own folder, which
  // TearDown removes whole.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrova-updater-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_ / "app");
    fs::create_directories(folder_ / "release");
    // ca.pem is written before any Updater is built, because each client built here reads it
    // through ca_file.
    const LoopbackServer::Tls tls = test::self_signed_tls();
    ASSERT_TRUE(util::write_file_atomic(folder_ / "ca.pem", tls.certificate_pem));
    // Both servers call the same routes_, so plain_ serves whatever server_ serves, only over
    // http.
    server_ = std::make_unique<LoopbackServer>(
        [this](const test::SeenRequest& request) { return routes_(request); }, tls);
    plain_ = std::make_unique<LoopbackServer>(
        [this](const test::SeenRequest& request) { return routes_(request); });

    // A key pair new to each test. publish signs with maker.key unless a case names another key.
    maker_ = generate_unencrypted_key_pair();
    ASSERT_TRUE(util::write_file_atomic(folder_ / "release" / "maker.key", maker_.secret_file));
    executable_ = folder_ / "app" / "kestrova";
    // old_bytes_ keeps the old build's bytes so expect_unchanged can compare them after each
    // attempt.
    fs::copy_file(OLD_PAYLOAD, executable_);
    old_bytes_ = util::read_file(executable_).value();
    // The gzip of the new payload is both what the helper signs by default and what serve_file
    // usually serves.
    update_file_ = gzip(util::read_file(NEW_PAYLOAD).value());
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the release helper as a publisher would, and serves what it wrote.
  std::string publish(const std::string& version, const std::string& file,
                      const fs::path& key_file) {
    // The update is always written as kestrova.gz, because the helper puts that file name into the
    // trusted comment.
    const fs::path update = folder_ / "release" / "kestrova.gz";
    EXPECT_TRUE(util::write_file_atomic(update, file));
    const fs::path manifest = folder_ / "release" / "latest.json";
    const std::string command = std::string("'") + RELEASE_SIGN + "' --key '" + key_file.string() +
                                "' --file '" + update.string() + "' --version " + version +
                                " --url " + server_->url("/kestrova.gz") +
                                " --notes 'Faster' --out '" + manifest.string() + "'";
    // EXPECT rather than ASSERT: if the helper fails, the manifest read below is empty and an
    // empty body is served.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto read = util::read_file(manifest);
    const std::string text = read ? *read : std::string();
    // Only the manifest route is set here; the update file is served through serve_file, so a case
    // can serve other bytes than were signed.
    routes_.set("/latest.json", Reply{200, {{"Content-Type", "application/json"}}, text});
    return text;
  }
  // Publishes the genuine update file signed with the maker's key.
  std::string publish(const std::string& version) {
    return publish(version, update_file_, folder_ / "release" / "maker.key");
  }
  void serve_file(Reply reply) { routes_.set("/kestrova.gz", std::move(reply)); }

  // An empty endpoint means the https manifest address. current_version is 0.9.3 to match what the
  // old payload prints.
  Updater updater(std::string endpoint = "") {
    UpdaterSettings settings;
    settings.endpoint = endpoint.empty() ? server_->url("/latest.json") : endpoint;
    // The Updater is given the public key file's whole text in base64.
    settings.pubkey_base64 = encode_base64(maker_.public_file);
    settings.current_version = "0.9.3";
    settings.executable = executable_;
    http::ClientSettings client;
    client.ca_file = (folder_ / "ca.pem").string();
    // One second is the client's stall_time, which bounds how long it waits on the reply that
    // stops mid-body.
    client.stall_time = std::chrono::seconds(1);
    return Updater(std::move(settings), std::make_shared<http::Client>(client));
  }

  // Counts requests for the update file on the https server only, so tests can show a check or a
  // refusal fetched nothing. Each comparison adds 0 or 1.
  std::size_t file_requests() const {
    std::size_t n = 0;
    for (const auto& request : server_->requests()) n += request.target == "/kestrova.gz";
    return n;
  }
  // Exactly one entry in the app folder shows no temporary or backup file was left beside the
  // executable.
  void expect_unchanged() {
    EXPECT_EQ(util::read_file(executable_).value(), old_bytes_);
    EXPECT_EQ(run(executable_), "0.9.3\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "app"), {}), 1)
        << "nothing is left beside the executable";
  }

  fs::path folder_;
  // Any path without a route answers 404 "no such file".
  test::Routes routes_{Reply{404, {}, "no such file"}};
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<LoopbackServer> plain_;  // the same files over http
  KeyFiles maker_;
  fs::path executable_;
  std::string old_bytes_;
  std::string update_file_;
};

// The events must be one started event, carrying the gzip file's size as content length, followed
// only by progress events.
TEST_F(UpdaterTest, AValidUpdateDownloadsWithProgressInstallsAndRunsAsTheNewVersion) {
  EXPECT_EQ(run(executable_), "0.9.3\n");
  publish("1.0.0");
  serve_file(Reply{200, {}, update_file_});
  Updater up = updater();

  const auto found = up.check();
  ASSERT_TRUE(found) << found.error().text;
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "1.0.0");
  EXPECT_EQ((*found)->notes, "Faster");
  // check fetches only the manifest.
  EXPECT_EQ(file_requests(), 0u) << "checking downloads nothing";

  Recorded recorded;
  const auto installed = up.download_and_install(recorded.listener());
  ASSERT_TRUE(installed) << installed.error().text;

  ASSERT_GE(recorded.events.size(), 2u);
  EXPECT_EQ(recorded.events[0].kind, DownloadEvent::Kind::started);
  EXPECT_EQ(recorded.events[0].content_length, update_file_.size());
  std::uint64_t total = 0;
  for (std::size_t i = 1; i < recorded.events.size(); ++i) {
    EXPECT_EQ(recorded.events[i].kind, DownloadEvent::Kind::progress);
    // The chunk lengths must add up to the served size, so every byte was reported once.
    total += recorded.events[i].chunk_length;
  }
  EXPECT_EQ(total, update_file_.size());

  // The restart runs the file at the executable's path.
  EXPECT_EQ(run(executable_), "1.0.0\n");
  // The installed file must have mode 0755 less the process umask. For example, umask 022 gives
  // 0755 and umask 077 gives 0700.
  struct stat info {};
  ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
  EXPECT_EQ(
      info.st_mode & 0777, 0755u & ~[] {
        // umask can only be read by setting it, so it is set to 0 and restored at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  // Only the new executable remains; nothing was staged or kept beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "app"), {}), 1);
}

// Lower, equal and much lower versions are not offered. 0.9.3-rc.1 is a prerelease of 0.9.3 and so
// ranks below it.
TEST_F(UpdaterTest, OnlyAStrictlyGreaterVersionIsOffered) {
  serve_file(Reply{200, {}, update_file_});
  for (const char* version : {"0.9.2", "0.9.3", "0.9.3-rc.1", "0.1.0"}) {
    SCOPED_TRACE(version);
    publish(version);
    Updater up = updater();
    const auto found = up.check();
    ASSERT_TRUE(found) << found.error().text;
    EXPECT_FALSE(found->has_value());
    // Nothing found, so nothing to install.
    const auto installed = up.download_and_install({});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().text,
              "Failed to install the update: no newer version was found by a check");
  }
  // A prerelease of a higher patch, 0.9.4-beta.1, still ranks above 0.9.3 and is offered.
  publish("0.9.4-beta.1");
  EXPECT_TRUE(updater().check().value().has_value());
  EXPECT_EQ(file_requests(), 0u);
  expect_unchanged();
}

// Each case passes the check and fails at download, verification or unpacking. An empty key path
// means the maker's own key.
TEST_F(UpdaterTest, BadUpdatesAreRefusedAndTheExecutableStaysWhole) {
  const fs::path other_key = folder_ / "release" / "other.key";
  ASSERT_TRUE(util::write_file_atomic(other_key, generate_unencrypted_key_pair().secret_file));
  const std::string half = update_file_.substr(0, update_file_.size() / 2);
  const struct {
    const char* name;
    std::string signed_file;  // what the release helper signed
    fs::path key;             // with which key
    Reply served;             // what the download gets
    std::string error;
  } cases[] = {
      {"a bad signature", gzip("another program"), "", Reply{200, {}, update_file_},
       "Failed to install the update: The signature does not match the file"},
      {"another key", update_file_, other_key, Reply{200, {}, update_file_},
       "Failed to install the update: The signature was made with another key (key id "},
      {"a file cut short", update_file_, "", Reply{200, {}, half},
       "Failed to install the update: The signature does not match the file"},
      {"a download that breaks off", update_file_, "",
       Reply{200, {}, update_file_, Reply::Stall::mid_body},
       "Failed to install the update: the download failed: "},
      {"a missing file", update_file_, "", Reply{404, {}, "gone"},
       "Failed to install the update: the download failed: http status: 404"},
      {"a signed file that is not gzip", "not compressed", "", Reply{200, {}, "not compressed"},
       "Failed to install the update: the update file is not a complete gzip file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish("1.0.0", c.signed_file, c.key.empty() ? folder_ / "release" / "maker.key" : c.key);
    serve_file(c.served);
    Updater up = updater();
    ASSERT_TRUE(up.check().value().has_value());
    Recorded recorded;
    const auto installed = up.download_and_install(recorded.listener());
    ASSERT_FALSE(installed);
    // Only a prefix is compared, because some messages go on with a key id or transport details.
    EXPECT_EQ(installed.error().text.substr(0, c.error.size()), c.error) << installed.error().text;
    expect_unchanged();
  }
}

// A signature text that is not a minisign signature is refused before the download starts, so no
// file request is made.
TEST_F(UpdaterTest, AMissingOrUnreadableSignatureIsRefused) {
  publish("1.0.0");
  serve_file(Reply{200, {}, update_file_});
  const std::string manifest = util::read_file(folder_ / "release" / "latest.json").value();
  auto release = parse_manifest(manifest, kPlatform).value();
  release.signature = "untrusted comment: nothing signed\n";
  // manifest_json rebuilds the manifest from the changed Release; the parsed signature is replaced
  // by a text with only a comment line.
  routes_.set("/latest.json", Reply{200, {}, manifest_json(release, kPlatform)});
  Updater up = updater();
  ASSERT_TRUE(up.check().value().has_value());
  const auto installed = up.download_and_install({});
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().text.find("Invalid minisign signature"), std::string::npos)
      << installed.error().text;
  EXPECT_EQ(file_requests(), 0u);

  // A hand-written manifest with no signature field fails the check itself.
  const std::string without = R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": ")" +
                              server_->url("/kestrova.gz") + R"("}}})";
  routes_.set("/latest.json", Reply{200, {}, without});
  const auto checked = updater().check();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text,
            "Failed to check for updates: the manifest has no text `signature` for linux-x86_64");
  expect_unchanged();
}

TEST_F(UpdaterTest, OnlyHttpsWithATrustedCertificateIsAsked) {
  publish("1.0.0");
  // An http endpoint is refused before any request.
  std::string plain = server_->url("/latest.json");
  plain.replace(0, 5, "http");
  const auto refused = updater(plain).check();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Failed to check for updates: the update endpoint " + plain +
                                      " is not an https address");
  // The refusal comes before any connection, so the https server saw no request either.
  EXPECT_TRUE(server_->requests().empty());

  // Without the test CA the server's certificate is not trusted.
  UpdaterSettings settings = updater().settings();
  // Default client settings carry no CA file, so the self-signed certificate does not verify and
  // the check fails.
  Updater system_trust(settings, std::make_shared<http::Client>(http::ClientSettings{}));
  EXPECT_FALSE(system_trust.check());

  // An update file named by an http address is not downloaded.
  auto release =
      parse_manifest(util::read_file(folder_ / "release" / "latest.json").value(), kPlatform)
          .value();
  // Only the file's address is made http; the manifest still comes over https and offers the
  // update.
  release.url.replace(0, 5, "http");
  routes_.set("/latest.json", Reply{200, {}, manifest_json(release, kPlatform)});
  Updater up = updater();
  ASSERT_TRUE(up.check().value().has_value());
  const auto installed = up.download_and_install({});
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().text.find("is not an https address"), std::string::npos);
  EXPECT_EQ(file_requests(), 0u);
  expect_unchanged();
}

// Each case either has the helper sign a version, or calls sign_file with a hand-written trusted
// comment. offered then overrides the manifest's version so it can disagree with the signed one.
TEST_F(UpdaterTest, AFileNotSignedAsThisNewerReleaseOrReachedOverHttpIsRefused) {
  const SecretKey key = parse_secret_key(maker_.secret_file, "").value();
  const std::string older_file = gzip(util::read_file(OLDER_PAYLOAD).value());
  // An https address that sends the client on to the same file over http.
  routes_.set("/moved.json", Reply{302, {{"Location", plain_->url("/latest.json")}}, ""});
  routes_.set("/moved.gz", Reply{302, {{"Location", plain_->url("/kestrova.gz")}}, ""});
  const struct {
    const char* name;
    std::string signed_version;  // given to the release helper, when it signs
    std::string comment;         // else the trusted comment signed
    std::string file;            // the signed file, when not the new build
    std::string offered;         // the manifest's version, when not the signed one
    std::string endpoint = "/latest.json";
    std::string file_path = "/kestrova.gz";
    std::string error;
  } cases[] = {
      {.name = "an older genuine build offered as a newer version",
       .signed_version = "0.9.0",
       .file = older_file,
       .offered = "9.9.9",
       .error = "Failed to install the update: the update file is signed for version 0.9.0, which "
                "is not newer than the running version 0.9.3"},
      {.name = "a build signed as the running version",
       .signed_version = "0.9.3",
       .offered = "1.0.0",
       .error = "Failed to install the update: the update file is signed for version 0.9.3, which "
                "is not newer than the running version 0.9.3"},
      {.name = "a newer build signed as another version than offered",
       .signed_version = "1.0.1",
       .offered = "1.0.0",
       .error = "Failed to install the update: the update file is signed for version 1.0.1, not "
                "for the offered version 1.0.0"},
      {.name = "a comment that names no version",
       .comment = "timestamp:1767225600\tfile:kestrova.gz\thashed\tplatform:linux-x86_64",
       .offered = "1.0.0",
       .error = "Failed to install the update: the update file's signature names no version"},
      {.name = "a build for another platform",
       .comment = "timestamp:1767225600\tfile:kestrova.gz\thashed\tversion:1.0.0\tplatform:"
                  "linux-aarch64",
       .offered = "1.0.0",
       .error = "Failed to install the update: the update file is signed for linux-aarch64, not "
                "for linux-x86_64"},
      {.name = "an endpoint that redirects to http",
       .signed_version = "1.0.0",
       .endpoint = "/moved.json",
       .error = "Failed to check for updates: the redirect to " + plain_->url("/latest.json") +
                " was not followed: only https addresses are allowed"},
      {.name = "a file address that redirects to http",
       .signed_version = "1.0.0",
       .file_path = "/moved.gz",
       .error = "Failed to install the update: the download failed: the redirect to " +
                plain_->url("/kestrova.gz") +
                " was not followed: only https addresses are allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the old build, so one case's outcome cannot affect the next.
    fs::copy_file(OLD_PAYLOAD, executable_, fs::copy_options::overwrite_existing);
    // Comparing plain_'s request count before and after shows whether a redirect was followed.
    const std::size_t plain_requests = plain_->requests().size();
    const std::string file = c.file.empty() ? update_file_ : c.file;
    Release release;
    if (!c.signed_version.empty()) {
      release = parse_manifest(publish(c.signed_version, file, folder_ / "release" / "maker.key"),
                               kPlatform)
                    .value();
    } else {
      // Without the helper, the Release has only this signature. Version and URL are filled in
      // below.
      release.signature = sign_file(key, file, c.comment);
    }
    if (!c.offered.empty()) release.version = c.offered;
    // The address is always on the https server; only the path changes, so redirect cases reach
    // /moved.gz.
    release.url = server_->url(c.file_path);
    routes_.set("/latest.json", Reply{200, {}, manifest_json(release, kPlatform)});
    serve_file(Reply{200, {}, file});

    Updater up = updater(server_->url(c.endpoint));
    // Folds check, offer and install into one Result. "nothing was offered" marks a check that
    // found nothing, and success becomes "(installed)", which no case expects.
    const Result<> outcome = [&]() -> Result<> {
      auto found = up.check();
      if (!found) return found.error();
      if (!found->has_value()) return fail("nothing was offered");
      return up.download_and_install({});
    }();
    EXPECT_EQ(outcome ? std::string("(installed)") : outcome.error().text, c.error);
    expect_unchanged();
    EXPECT_EQ(plain_->requests().size(), plain_requests) << "a request went over http";
  }
}

TEST_F(UpdaterTest, TheReleaseHelperSignsTheVersionAndPlatformForTheSameKey) {
  publish("1.0.0");
  // The helper leaves the signature beside the update as kestrova.gz.minisig.
  const std::string text = util::read_file(folder_ / "release" / "kestrova.gz.minisig").value();
  const auto signature = parse_signature(text);
  ASSERT_TRUE(signature) << signature.error().text;
  const PublicKey key = parse_public_key(maker_.public_file).value();
  EXPECT_TRUE(verify(key, *signature, update_file_));
  const std::string& comment = signature->trusted_comment;
  // The trusted comment is a timestamp followed by tab-separated file, hashed, version and
  // platform fields.
  ASSERT_TRUE(comment.starts_with("timestamp:")) << comment;
  EXPECT_TRUE(comment.ends_with("\tfile:kestrova.gz\thashed\tversion:1.0.0\tplatform:linux-x86_64"))
      << comment;
  // The manifest carries the same signature file.
  const auto release =
      parse_manifest(util::read_file(folder_ / "release" / "latest.json").value(), kPlatform);
  EXPECT_EQ(release.value().signature, text);

  // A name with a tab would add fields of its own to the comment.
  const fs::path tabbed = folder_ / "release" / "kestrova\tversion:9.9.9.gz";
  ASSERT_TRUE(util::write_file_atomic(tabbed, update_file_));
  const std::string command = std::string("'") + RELEASE_SIGN + "' --key '" +
                              (folder_ / "release" / "maker.key").string() + "' --file '" +
                              tabbed.string() +
                              "' --version 1.0.0 --url https://example.invalid/u.gz --out '" +
                              (folder_ / "release" / "tabbed.json").string() + "' 2>/dev/null";
  // The helper must fail and write no manifest; its error output is discarded.
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(fs::exists(folder_ / "release" / "tabbed.json"));
}

TEST_F(UpdaterTest, AnExecutableInAFolderTheUserCannotWriteIsNotDownloaded) {
  publish("1.0.0");
  serve_file(Reply{200, {}, update_file_});
  UpdaterSettings settings = updater().settings();
  // Settings copied from the fixture keep the same endpoint and key; only the executable's place
  // differs.
  settings.executable = "/proc/1/kestrova";  // no user, root included, may create files there
  http::ClientSettings client;
  client.ca_file = (folder_ / "ca.pem").string();
  Updater up(settings, std::make_shared<http::Client>(client));
  ASSERT_TRUE(up.check().value().has_value());
  Recorded recorded;
  const auto installed = up.download_and_install(recorded.listener());
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().text.find("is not writable by this user"), std::string::npos)
      << installed.error().text;
  // The writability check comes before the download: no events and no file request.
  EXPECT_TRUE(recorded.events.empty());
  EXPECT_EQ(file_requests(), 0u);
}

// Records the events the plugin emits to the pages.
class EventShell final : public shell::Shell {
 public:
  template <class T>
  using awaitable = boost::asio::awaitable<T>;
  awaitable<Result<>> create_window(shell::WindowSpec) override { co_return Result<>(); }
  awaitable<bool> has_window(std::string) override { co_return false; }
  awaitable<void> request_close(std::string) override { co_return; }
  awaitable<bool> wait_destroyed(std::string, std::chrono::milliseconds) override {
    co_return true;
  }
  // emit may be called from the dispatcher's pool threads, so it records under the mutex that the
  // test also takes.
  void emit(std::string event, boost::json::value payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::move(event), boost::json::serialize(payload));
  }
  awaitable<std::optional<std::string>> open_file_dialog(shell::DialogSpec) override {
    co_return std::nullopt;
  }
  awaitable<std::optional<std::string>> pick_folder_dialog(shell::DialogSpec) override {
    co_return std::nullopt;
  }
  awaitable<std::optional<std::string>> save_file_dialog(shell::DialogSpec) override {
    co_return std::nullopt;
  }
  Result<> open_url(std::string_view) override { return {}; }
  Result<> reveal_in_folder(std::string_view) override { return {}; }
  void restart() override {}

  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> events;
};

TEST_F(UpdaterTest, ThePluginAnswersThePageAndReportsProgressAsEvents) {
  publish("1.0.0");
  serve_file(Reply{200, {}, update_file_});
  EventShell shell;
  // The pool outlives the plugin: the plugin's own worker finishes each call on it (hands the
  // answer over, then drops its handle of the pool), and it is joined when the plugin goes.
  boost::asio::thread_pool threads(2);
  // The lambda is called at once, handing the plugin one client that trusts the test CA.
  shell::Plugin plugin = updater_plugin(shell, updater().settings(), [&] {
    http::ClientSettings client;
    client.ca_file = (folder_ / "ca.pem").string();
    return std::make_shared<http::Client>(client);
  }());
  EXPECT_EQ(plugin.name, "updater");
  ipc::CommandTable table;
  plugin.commands(table);
  // The same pool serves as both executors the dispatcher takes.
  const ipc::Dispatcher dispatcher(std::move(table), threads.get_executor(),
                                   threads.get_executor());
  // Blocks on the promise until the dispatcher hands over the answer, so the callback's reference
  // to the local promise stays valid.
  const auto call = [&](std::string_view name) {
    std::promise<ipc::Answer> answer;
    EXPECT_TRUE(dispatcher.dispatch(name, {}, [&](ipc::Answer a) { answer.set_value(a); }));
    return answer.get_future().get();
  };

  const ipc::Answer checked = call("plugin:updater|check");
  ASSERT_TRUE(checked.ok) << checked.json;
  // The check answer is an object with version, currentVersion, body and date fields.
  const auto update = boost::json::parse(checked.json).as_object();
  EXPECT_EQ(update.at("version"), "1.0.0");
  EXPECT_EQ(update.at("currentVersion"), "0.9.3");
  EXPECT_EQ(update.at("body"), "Faster");
  EXPECT_TRUE(update.at("date").is_string());

  const ipc::Answer installed = call("plugin:updater|download_and_install");
  ASSERT_TRUE(installed.ok) << installed.json;
  // A successful install answers JSON null.
  EXPECT_EQ(installed.json, "null");
  EXPECT_EQ(run(executable_), "1.0.0\n");

  std::lock_guard lock(shell.mutex);
  ASSERT_GE(shell.events.size(), 2u);
  EXPECT_EQ(shell.events[0].first, kDownloadEvent);
  // The first event is named kDownloadEvent with a Started payload giving the gzip file's size as
  // contentLength.
  EXPECT_EQ(shell.events[0].second, R"({"event":"Started","data":{"contentLength":)" +
                                        std::to_string(update_file_.size()) + "}}");
  std::uint64_t total = 0;
  for (std::size_t i = 1; i < shell.events.size(); ++i) {
    const auto payload = boost::json::parse(shell.events[i].second).as_object();
    EXPECT_EQ(payload.at("event"), "Progress");
    total += payload.at("data").at("chunkLength").to_number<std::uint64_t>();
  }
  EXPECT_EQ(total, update_file_.size());

  // Once installed, there is nothing left to install.
  const ipc::Answer again = call("plugin:updater|download_and_install");
  EXPECT_FALSE(again.ok);
  // A failure answers the error text as a JSON string.
  EXPECT_EQ(again.json, R"("Failed to install the update: no newer version was found by a check")");
}

TEST_F(UpdaterTest, DownloadAndInstallAlsoWorkAsTwoSteps) {
  publish("1.0.0");
  serve_file(Reply{200, {}, update_file_});
  Updater up = updater();
  ASSERT_TRUE(up.check().value().has_value());

  // install before any download fails without touching the executable.
  const auto early = up.install();
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().text, "Failed to install the update: no update was downloaded");

  Recorded recorded;
  const auto downloaded = up.download(recorded.listener());
  ASSERT_TRUE(downloaded) << downloaded.error().text;
  EXPECT_FALSE(recorded.events.empty());
  // download fetches and reports progress but replaces nothing until install is called.
  expect_unchanged();  // downloading replaces nothing

  const auto installed = up.install();
  ASSERT_TRUE(installed) << installed.error().text;
  EXPECT_EQ(run(executable_), "1.0.0\n");
  // What was installed is not installed a second time.
  EXPECT_FALSE(up.install());
}

}  // namespace
}  // namespace kestrova::updater
