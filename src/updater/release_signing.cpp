/*
 * Reads minisign secret-key files, signs update files in the format minisign.cpp parses, and
 * creates unencrypted key pairs. secret_key_bytes decodes the key line and checks its algorithm
 * tags; parse_secret_key then decrypts the key part when it is scrypt-protected and proves it with
 * its BLAKE2b checksum. sign_file always writes prehashed "ED" signatures, and
 * generate_unencrypted_key_pair writes files in the layout parse_secret_key reads.
 */
#include "updater/release_signing.hpp"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace kestrova::updater {

namespace {

// The key file's binary layout after Base64 decoding.
constexpr std::size_t kSecretSize = 158;
// Offsets into the 158 bytes: algorithm at 0, key derivation at 2, the "B2" tag at 4, a 32-byte
// salt at 6, 8-byte ops and memory limits at 38 and 46, and the 104-byte key part at 54, ending at
// 158.
constexpr std::size_t kKdfAlg = 2, kSalt = 6, kOps = 38, kMem = 46, kKeynum = 54;
constexpr std::size_t kKeynumSize = 8 + 64 + 32;  // key id, secret key, checksum

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

std::uint64_t load_le64(const char* p) {
  std::uint64_t value = 0;
  // Little-endian: p[7] lands in the top byte, so bytes 01 00 00 00 00 00 00 00 give 1.
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
  return value;
}

// The decoded key line of a key file (the line after its comment).
Result<> secret_key_bytes(std::string_view file_text, std::string& out) {
  // Only the first two lines are read; any text after the key line is ignored.
  const auto first = file_text.find('\n');
  if (first == std::string_view::npos || !file_text.starts_with("untrusted comment: "))
    return fail("Invalid minisign secret key: expected a comment line and a key line");
  std::string_view line = file_text.substr(first + 1);
  if (const auto end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto raw = decode_base64(line);
  if (raw) out.swap(*raw);
  if (!raw || out.size() != kSecretSize)
    return fail("Invalid minisign secret key: the key line is not Base64 of 158 bytes");
  if (out.compare(0, 2, "Ed") != 0 || out.compare(4, 2, "B2") != 0)
    return fail("Invalid minisign secret key: unsupported algorithm");
  const std::string_view kdf(out.data() + kKdfAlg, 2);
  // Two zero bytes mark an unencrypted key; "Sc" marks scrypt with the salt and limits stored at
  // the offsets above.
  if (kdf != "Sc" && kdf != std::string_view("\0\0", 2))
    return fail("Invalid minisign secret key: unsupported key derivation");
  return {};
}

std::string checksum(std::string_view algorithm, std::string_view keynum, std::string_view sk) {
  std::string input;
  input += algorithm;
  input += keynum;
  input += sk;
  std::string out(32, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(), bytes_of(input),
                     input.size(), nullptr, 0);
  return out;
}

}  // namespace

Result<bool> secret_key_is_encrypted(std::string_view file_text) {
  std::string raw;
  if (auto read = secret_key_bytes(file_text, raw); !read) return read.error();
  return raw.compare(kKdfAlg, 2, "Sc") == 0;
}

Result<SecretKey> parse_secret_key(std::string_view file_text, std::string_view password) {
  if (sodium_init() < 0) return fail("libsodium could not be initialised");
  std::string raw;
  if (auto read = secret_key_bytes(file_text, raw); !read) return read.error();
  std::string keynum = raw.substr(kKeynum, kKeynumSize);
  if (raw.compare(kKdfAlg, 2, "Sc") == 0) {
    std::vector<unsigned char> stream(kKeynumSize);
    // scrypt over the password with the stored salt, ops limit and memory limit yields a 104-byte
    // stream the size of the key part; a wrong password gives a different stream, which only the
    // checksum reveals.
    if (crypto_pwhash_scryptsalsa208sha256(
            stream.data(), stream.size(), password.data(), password.size(), bytes_of(raw) + kSalt,
            load_le64(raw.data() + kOps),
            static_cast<std::size_t>(load_le64(raw.data() + kMem))) != 0)
      return fail("Could not derive the key from the password (out of memory?)");
    // XOR with the stream decrypts key id, secret key and checksum together.
    for (std::size_t i = 0; i < kKeynumSize; ++i)
      keynum[i] = static_cast<char>(keynum[i] ^ stream[i]);
    sodium_memzero(stream.data(), stream.size());
  }
  const std::string_view id(keynum.data(), 8), sk(keynum.data() + 8, 64);
  // The checksum is BLAKE2b-256 over the algorithm bytes, key id and secret key; a mismatch means
  // a wrong password or damaged bytes, and the decrypted copy is wiped before returning.
  if (checksum(std::string_view(raw.data(), 2), id, sk) != keynum.substr(72, 32)) {
    sodium_memzero(keynum.data(), keynum.size());
    return fail("Invalid minisign secret key: wrong password or a damaged key file");
  }
  SecretKey key;
  std::memcpy(key.key_id.data(), id.data(), 8);
  std::memcpy(key.key.data(), sk.data(), 64);
  sodium_memzero(keynum.data(), keynum.size());
  sodium_memzero(raw.data(), raw.size());
  return key;
}

std::string sign_file(const SecretKey& key, std::string_view file,
                      std::string_view trusted_comment) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, bytes_of(file), file.size(), nullptr, 0);
  // The signature line's 74 bytes: "ED", the key id, then the Ed25519 signature over the 64-byte
  // file digest, written in place at offset 10.
  std::string line(2 + 8 + 64, '\0');
  std::memcpy(line.data(), "ED", 2);
  std::memcpy(line.data() + 2, key.key_id.data(), 8);
  auto* signature = reinterpret_cast<unsigned char*>(line.data() + 10);
  crypto_sign_detached(signature, nullptr, digest, sizeof digest, key.key.data());
  // The global signature covers those 64 signature bytes followed by the trusted comment, as
  // verify expects.
  std::string global_input(line.substr(10));
  global_input += trusted_comment;
  std::string global(64, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(global.data()), nullptr,
                       bytes_of(global_input), global_input.size(), key.key.data());
  // Four lines in the order parse_signature requires.
  return "untrusted comment: signature from the release key " + key_id_text(key.key_id) + "\n" +
         encode_base64(line) + "\ntrusted comment: " + std::string(trusted_comment) + "\n" +
         encode_base64(global) + "\n";
}

KeyFiles generate_unencrypted_key_pair() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  unsigned char pk[32], sk[64], id[8];
  crypto_sign_keypair(pk, sk);
  randombytes_buf(id, sizeof id);
  const std::string_view id_bytes(reinterpret_cast<const char*>(id), 8);
  const std::string_view sk_bytes(reinterpret_cast<const char*>(sk), 64);
  // Key-derivation bytes, salt and limits stay zero, which secret_key_bytes reads as an
  // unencrypted key.
  std::string secret(kSecretSize, '\0');
  std::memcpy(secret.data(), "Ed", 2);
  std::memcpy(secret.data() + 4, "B2", 2);
  std::memcpy(secret.data() + kKeynum, id, 8);
  std::memcpy(secret.data() + kKeynum + 8, sk, 64);
  const std::string sum = checksum("Ed", id_bytes, sk_bytes);
  std::memcpy(secret.data() + kKeynum + 72, sum.data(), 32);
  // The 42-byte public key is "Ed", the key id and the public key, the layout parse_public_key
  // reads.
  std::string pub("Ed");
  pub.append(id_bytes);
  pub.append(reinterpret_cast<const char*>(pk), 32);
  KeyId key_id{};
  std::memcpy(key_id.data(), id, 8);
  const std::string name = key_id_text(key_id);
  return {"untrusted comment: minisign secret key " + name + "\n" + encode_base64(secret) + "\n",
          "untrusted comment: minisign public key " + name + "\n" + encode_base64(pub) + "\n"};
}

}  // namespace kestrova::updater
