#pragma once
// Signing an update file with a minisign secret key, for the release helper and the tests.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/minisign.hpp"
#include "util/result.hpp"

namespace kestrova::updater {

struct SecretKey {
  KeyId key_id{};
  std::array<std::uint8_t, 64> key{};  // Ed25519 secret key (seed and public key)
};

// Whether the key file's secret is encrypted with a password (scrypt), as minisign makes it by
// default.
Result<bool> secret_key_is_encrypted(std::string_view file_text);

// The text of a minisign secret-key file; `password` is used only for an encrypted key.
Result<SecretKey> parse_secret_key(std::string_view file_text, std::string_view password);

// The whole signature file ("ED": the file's BLAKE2b-512 digest is signed).
std::string sign_file(const SecretKey& key, std::string_view file,
                      std::string_view trusted_comment);

// A new key pair as minisign files without a password, for tests.
struct KeyFiles {
  std::string secret_file;
  std::string public_file;
};
KeyFiles generate_unencrypted_key_pair();

}  // namespace kestrova::updater
