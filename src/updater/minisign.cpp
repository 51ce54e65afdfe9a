/*
 * Parses minisign public keys and signature files and checks files against them with libsodium.
 * Each parser splits the text with lines_of, Base64-decodes a line and copies fixed slices of the
 * decoded bytes into PublicKey or Signature. verify takes both results and checks, in order, the
 * key ids, the file signature and the global signature over the signature and trusted comment.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace kestrova::updater {

namespace {

// The local static calls sodium_init once, even across threads; if that failed, every call throws.
void init_sodium_once() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The lines of a text without their line ends ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text) {
  // E.g. "a\r\nb\n" gives ["a", "b"]; a blank line, including a second line end at the end, adds
  // an empty line, and empty text gives none.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

// Bytes are taken in reverse, two hex digits each: {0x01, 0, 0, 0, 0, 0, 0, 0xAB} gives
// "AB00000000000001".
std::string key_id_text(const KeyId& id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += digits[*it >> 4];
    text += digits[*it & 0xF];
  }
  return text;
}

Result<std::string> decode_base64(std::string_view text) {
  init_sodium_once();
  // 4 Base64 characters decode to at most 3 bytes, so this size always fits; `length` then
  // receives the real count.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored and `end` must reach the text's end, so a stray space or trailing
  // character fails the whole text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return fail("invalid Base64 text");
  out.resize(length);
  return out;
}

std::string encode_base64(std::string_view bytes) {
  init_sodium_once();
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes_of(bytes), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

Result<PublicKey> parse_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  std::string_view key_line;
  // One line is taken as the bare key line; two lines need the untrusted comment first; any other
  // count, empty text included, is refused.
  if (lines.size() == 1) {
    key_line = lines[0];
  } else if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) {
    key_line = lines[1];
  } else {
    return fail("Invalid minisign public key: expected a comment line and a key line");
  }
  auto raw = decode_base64(key_line);
  // The 42 bytes are algorithm (2), key id (8) and Ed25519 public key (32), copied below from
  // offsets 2 and 10.
  if (!raw || raw->size() != 42)
    return fail("Invalid minisign public key: the key line is not a Base64 key of 42 bytes");
  if (raw->compare(0, 2, "Ed") != 0)
    return fail("Invalid minisign public key: unsupported algorithm (expected Ed25519)");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<PublicKey> parse_public_key_base64(std::string_view base64) {
  auto text = decode_base64(base64);
  if (!text) return fail("Invalid minisign public key: not Base64 text");
  return parse_public_key(*text);
}

Result<Signature> parse_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  // Exactly four lines are needed, so a file ending in an extra blank line is refused.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail(
        "Invalid minisign signature: expected an untrusted comment, the signature, a trusted "
        "comment and the global signature");
  Signature signature;
  auto raw = decode_base64(lines[1]);
  // The 74 bytes are algorithm (2), key id (8) and signature (64); the algorithm tag tells verify
  // whether to hash the file first.
  if (!raw || raw->size() != 74)
    return fail("Invalid minisign signature: the signature line is not Base64 of 74 bytes");
  if (raw->compare(0, 2, "ED") == 0) {
    signature.prehashed = true;
  } else if (raw->compare(0, 2, "Ed") == 0) {
    signature.prehashed = false;
  } else {
    return fail("Invalid minisign signature: unsupported algorithm");
  }
  std::memcpy(signature.key_id.data(), raw->data() + 2, 8);
  std::memcpy(signature.signature.data(), raw->data() + 10, 64);
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64)
    return fail("Invalid minisign signature: the global signature is not Base64 of 64 bytes");
  std::memcpy(signature.global_signature.data(), global->data(), 64);
  return signature;
}

Result<> verify(const PublicKey& key, const Signature& signature, std::string_view file) {
  init_sodium_once();
  // Checked first so that a signature from another key gets a message naming both ids.
  if (signature.key_id != key.key_id)
    return fail("The signature was made with another key (key id " + key_id_text(signature.key_id) +
                ", expected " + key_id_text(key.key_id) + ")");
  int checked = -1;
  if (signature.prehashed) {
    // crypto_generichash with its 64-byte maximum output is BLAKE2b-512, the digest that "ED"
    // signatures cover.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, bytes_of(file), file.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest,
                                          key.key.data());
  } else {
    checked = crypto_sign_verify_detached(signature.signature.data(), bytes_of(file), file.size(),
                                          key.key.data());
  }
  if (checked != 0) return fail("The signature does not match the file");
  // The global signature covers the 64 signature bytes followed by the trusted comment, so an
  // altered comment fails here even when the file signature is good.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()),
                     signature.signature.size());
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(), bytes_of(global),
                                  global.size(), key.key.data()) != 0)
    return fail("The signature's trusted comment does not match its global signature");
  return {};
}

}  // namespace kestrova::updater
