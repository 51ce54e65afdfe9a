// Signs an update file (the gzip-compressed executable) with a minisign secret key and writes the
// update manifest that names it:
//
//   kestrova-release-sign --key SECRET_KEY_FILE --file UPDATE.gz --version 1.0.0
//                         --url https://HOST/kestrova-1.0.0.gz [--notes TEXT] --out latest.json
//
// A password-protected key reads its password from the first line of standard input (without
// echo on a terminal). The signature is also written beside the file as UPDATE.gz.minisig; its
// trusted comment names the version and the platform, which the updater checks.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "updater/manifest.hpp"
#include "updater/release_comment.hpp"
#include "updater/release_signing.hpp"
#include "updater/semver.hpp"
#include "util/files.hpp"
#include "util/timestamp.hpp"

namespace {

using namespace kestrova;

int usage() {
  std::fputs(
      "usage: kestrova-release-sign --key SECRET_KEY_FILE --file UPDATE.gz --version VERSION\n"
      "                             --url URL [--notes TEXT] --out MANIFEST.json\n",
      stderr);
  return 2;
}

int failure(const std::string& text) {
  std::fprintf(stderr, "kestrova-release-sign: %s\n", text.c_str());
  return 1;
}

std::string read_password() {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal) {
    std::fputs("Password: ", stderr);
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string password;
  std::getline(std::cin, password);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
  }
  return password;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (!name.starts_with("--") || i + 1 >= argc) return usage();
    options[name.substr(2)] = argv[i + 1];
  }
  for (const char* required : {"key", "file", "version", "url", "out"})
    if (!options.contains(required)) return usage();
  for (const auto& [name, value] : options)
    if (name != "key" && name != "file" && name != "version" && name != "url" && name != "notes" &&
        name != "out")
      return usage();

  if (auto version = updater::parse_version(options["version"]); !version)
    return failure(version.error().text);
  if (!options["url"].starts_with("https://"))
    return failure("the update's address must be an https address");
  const std::filesystem::path file = options["file"];
  const std::string name = file.filename().string();
  // The name goes into the signature's tab-separated trusted comment.
  if (name.find_first_of("\t\r\n") != std::string::npos)
    return failure("the update file's name must not hold a tab or a line break");

  auto key_text = util::read_text_file(options["key"]);
  if (!key_text)
    return failure("Failed to read the key " + options["key"] + ": " + key_text.error().text);
  auto encrypted = updater::secret_key_is_encrypted(*key_text);
  if (!encrypted) return failure(encrypted.error().text);
  const std::string password = *encrypted ? read_password() : std::string();
  auto key = updater::parse_secret_key(*key_text, password);
  if (!key) return failure(key.error().text);

  auto content = util::read_file(file);
  if (!content) return failure("Failed to read " + file.string() + ": " + content.error().text);
  const std::string signature = updater::sign_file(
      *key, *content,
      updater::release_comment(util::now_seconds(), name, options["version"], updater::kPlatform));

  updater::Release release;
  release.version = options["version"];
  if (options.contains("notes")) release.notes = options["notes"];
  release.pub_date = util::format_timestamp(util::now_seconds());
  release.url = options["url"];
  release.signature = signature;

  const std::filesystem::path signature_path = file.string() + ".minisig";
  if (auto written = util::write_file_atomic(signature_path, signature); !written)
    return failure("Failed to write " + signature_path.string() + ": " + written.error().text);
  const std::filesystem::path out = options["out"];
  if (auto written =
          util::write_file_atomic(out, updater::manifest_json(release, updater::kPlatform));
      !written)
    return failure("Failed to write " + out.string() + ": " + written.error().text);
  return 0;
}
