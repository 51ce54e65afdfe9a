#pragma once
// Minisign public keys and signatures, and checking a file against them. A signature file is
//   untrusted comment: ...
//   Base64(algorithm "ED" or "Ed", key id (8 bytes), Ed25519 signature (64 bytes))
//   trusted comment: ...
//   Base64(Ed25519 signature over the first signature and the trusted comment's text)
// "ED" signs the BLAKE2b-512 digest of the file, the legacy "Ed" the file itself.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it: 16 upper-case hexadecimal digits, last byte first.
std::string key_id_text(const KeyId& id);

// Standard Base64 with padding, as minisign writes it.
Result<std::string> decode_base64(std::string_view text);
std::string encode_base64(std::string_view bytes);

// The text of a public-key file (comment line, key line), or just its key line.
Result<PublicKey> parse_public_key(std::string_view file_text);
// The Base64 form of a whole public-key file, as the build settings hold it.
Result<PublicKey> parse_public_key_base64(std::string_view base64);

Result<Signature> parse_signature(std::string_view file_text);

// Checks the key id, the signature of the file and the global signature; the error says which
// failed.
Result<> verify(const PublicKey& key, const Signature& signature, std::string_view file);

}  // namespace kestrova::updater
