/*
 * These tests cover minisign-format keys and signatures. They generate unencrypted key pairs, sign
 * prehashed files, and verify them, checking the key id and the trusted comment covered by the
 * global signature. A legacy signature over the whole file is built by hand with libsodium and
 * must also verify. Malformed signature and key files must be refused with their reasons. Secret
 * keys are checked both when damaged and when protected by a password, using a protected key file
 * built here with scrypt.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstring>

#include "config/settings.hpp"
#include "updater/minisign.hpp"
#include "updater/release_signing.hpp"

namespace kestrova::updater {
namespace {

// Both halves come from the same generated pair, so signatures made with secret verify under key.
struct KeyPair {
  SecretKey secret;
  PublicKey key;
};

// The key is unencrypted, so an empty password is passed.
KeyPair new_key_pair() {
  const KeyFiles files = generate_unencrypted_key_pair();
  return {parse_secret_key(files.secret_file, "").value(),
          parse_public_key(files.public_file).value()};
}

// The signature file with one of its lines replaced (0-based).
std::string with_line(const std::string& file, int index, const std::string& line) {
  std::string out;
  std::size_t start = 0;
  // A signature file has four lines: untrusted comment, signature, trusted comment, global
  // signature. Every line written here ends with '\n', including the replacement.
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = file.find('\n', start);
    // end - start copies a line without its newline.
    out += i == index ? line : file.substr(start, end - start);
    out += '\n';
    start = end + 1;
  }
  return out;
}

// line_of skips index newlines and returns the next line without its '\n'.
std::string line_of(const std::string& file, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

TEST(Minisign, TheBuildKeyParsesWithTheIdItsCommentNames) {
  // The decoded key file must contain the textual id of the key the parser read. So the file's
  // comment line names the key that is actually built in.
  ASSERT_EQ(config::updater_pubkey.size(), 152u);
  const auto key = parse_public_key_base64(config::updater_pubkey);
  ASSERT_TRUE(key) << key.error().text;
  const std::string file = decode_base64(config::updater_pubkey).value();
  EXPECT_NE(file.find(key_id_text(key->key_id)), std::string::npos) << file;
}

TEST(Minisign, ASignedFileVerifiesAndAnyChangeIsRefused) {
  const KeyPair pair = new_key_pair();
  const std::string file = "the update's bytes\n";
  // sign_file produces a prehashed signature. Its trusted comment comes back exactly as given,
  // tabs included.
  const std::string text = sign_file(pair.secret, file, "timestamp:1\tfile:update.gz\thashed");
  const auto signature = parse_signature(text);
  ASSERT_TRUE(signature) << signature.error().text;
  EXPECT_TRUE(signature->prehashed);
  EXPECT_EQ(signature->trusted_comment, "timestamp:1\tfile:update.gz\thashed");
  EXPECT_TRUE(verify(pair.key, *signature, file));

  // A shorter file fails the signature check itself with the mismatch text.
  EXPECT_EQ(verify(pair.key, *signature, file.substr(0, 10)).error().text,
            "The signature does not match the file");
  EXPECT_FALSE(verify(pair.key, *signature, file + "x"));

  // The trusted comment is covered by the global signature.
  const auto altered = parse_signature(with_line(text, 2, "trusted comment: timestamp:2"));
  ASSERT_TRUE(altered);
  EXPECT_EQ(verify(pair.key, *altered, file).error().text,
            "The signature's trusted comment does not match its global signature");
}

TEST(Minisign, ASignatureOfAnotherKeyIsRefusedByItsKeyId) {
  const KeyPair ours = new_key_pair();
  const KeyPair theirs = new_key_pair();
  const auto signature = parse_signature(sign_file(theirs.secret, "file", "c"));
  // The key ids are compared first, and the message names both of them.
  const auto checked = verify(ours.key, signature.value(), "file");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text, "The signature was made with another key (key id " +
                                      key_id_text(theirs.key.key_id) + ", expected " +
                                      key_id_text(ours.key.key_id) + ")");

  // The same key id with another key's bytes still fails the signature check.
  PublicKey impostor = theirs.key;
  // The impostor carries our id with their key bytes. It passes the id check and still fails the
  // signature, so the id alone never vouches for a key.
  impostor.key_id = ours.key.key_id;
  const auto forged = parse_signature(sign_file(ours.secret, "file", "c")).value();
  EXPECT_FALSE(verify(impostor, forged, "file"));
}

TEST(Minisign, ALegacySignatureOverTheWholeFileVerifies) {
  const KeyPair pair = new_key_pair();
  const std::string file = "legacy signed bytes";
  // The 74-byte legacy line is laid out as the 2-byte "Ed" marker, the 8-byte key id, then a
  // 64-byte Ed25519 signature over the raw file rather than its hash.
  std::string line(74, '\0');
  std::memcpy(line.data(), "Ed", 2);
  std::memcpy(line.data() + 2, pair.secret.key_id.data(), 8);
  auto* sig = reinterpret_cast<unsigned char*>(line.data() + 10);
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(file.data()),
                       file.size(), pair.secret.key.data());
  const std::string comment = "timestamp:5";
  // The global signature covers the 64 signature bytes followed by the trusted comment.
  std::string global_input = line.substr(10) + comment;
  std::string global(64, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(global.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), pair.secret.key.data());
  const std::string text = "untrusted comment: legacy\n" + encode_base64(line) +
                           "\ntrusted comment: " + comment + "\n" + encode_base64(global) + "\n";
  const auto signature = parse_signature(text);
  ASSERT_TRUE(signature) << signature.error().text;
  // The "Ed" marker makes the parser report a signature that is not prehashed.
  EXPECT_FALSE(signature->prehashed);
  EXPECT_TRUE(verify(pair.key, *signature, file));
  EXPECT_FALSE(verify(pair.key, *signature, file + "!"));
}

TEST(Minisign, MalformedFilesAreRefusedWithAReason) {
  const KeyPair pair = new_key_pair();
  const std::string good = sign_file(pair.secret, "f", "c");
  // Only the decoded line's first byte changes, so length and Base64 stay valid and the algorithm
  // is the only fault.
  const std::string wrong_algorithm = [&] {
    std::string raw = decode_base64(line_of(good, 1)).value();
    raw[0] = 'X';
    return with_line(good, 1, encode_base64(raw));
  }();
  const struct {
    std::string text;
    std::string error_part;
  } cases[] = {
      {"", "expected an untrusted comment"},
      {good.substr(0, good.rfind('\n', good.size() - 2) + 1), "expected an untrusted comment"},
      {with_line(good, 0, "comment: x"), "expected an untrusted comment"},
      {with_line(good, 1, "not base64!"), "signature line is not Base64 of 74 bytes"},
      {with_line(good, 1, encode_base64("short")), "signature line is not Base64 of 74 bytes"},
      {with_line(good, 3, encode_base64("short")), "global signature is not Base64"},
      {wrong_algorithm, "unsupported algorithm"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_signature(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error().text.find(c.error_part), std::string::npos) << parsed.error().text;
  }
  // The base file parses, so every refusal above comes from its edit.
  EXPECT_TRUE(parse_signature(good));  // the table's base case is fine

  // Public key files are refused when empty, cut short or without key lines.
  for (const char* key :
       {"", "untrusted comment: x\n", "untrusted comment: x\nAAAA\n", "a\nb\nc\n"})
    EXPECT_FALSE(parse_public_key(key)) << key;
  EXPECT_FALSE(parse_public_key_base64("%%%"));
}

TEST(Minisign, ADamagedSecretKeyIsRefused) {
  const KeyFiles files = generate_unencrypted_key_pair();
  EXPECT_FALSE(secret_key_is_encrypted(files.secret_file).value());
  // start is just past the comment line. The key line's first 212 characters are decoded.
  const std::size_t start = files.secret_file.find('\n') + 1;
  std::string raw = decode_base64(files.secret_file.substr(start, 212)).value();
  // One flipped bit in the key gives the same text as a wrong password, so the message does not
  // tell the two apart.
  raw[100] = static_cast<char>(raw[100] ^ 1);  // inside the secret key
  const std::string damaged = files.secret_file.substr(0, start) + encode_base64(raw) + "\n";
  const auto key = parse_secret_key(damaged, "");
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().text, "Invalid minisign secret key: wrong password or a damaged key file");
  // A public key file is not accepted as a secret key.
  EXPECT_FALSE(parse_secret_key(files.public_file, ""));
}

// A key file protected by a password as minisign writes it: the key id, secret key and checksum
// XORed with an scrypt stream of the password.
std::string encrypt_key_file(const std::string& plain_file, const std::string& password) {
  // The key line is decoded, edited, then encoded again after the original comment line.
  const std::size_t start = plain_file.find('\n') + 1;
  std::string raw = decode_base64(plain_file.substr(start, 212)).value();
  // "Sc" marks the key as scrypt-protected. secret_key_is_encrypted reports true for the result.
  std::memcpy(raw.data() + 2, "Sc", 2);
  // 32 random bytes form the salt; the password stream is derived from this salt.
  randombytes_buf(raw.data() + 6, 32);
  // The minimum limits keep the key derivation fast in tests.
  const std::uint64_t ops = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_MIN;
  const std::uint64_t mem = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_MIN;
  for (int i = 0; i < 8; ++i) {
    // Both limits are stored little-endian: byte i holds bits 8i to 8i+7.
    raw[38 + i] = static_cast<char>((ops >> (8 * i)) & 0xFF);
    raw[46 + i] = static_cast<char>((mem >> (8 * i)) & 0xFF);
  }
  unsigned char stream[104];
  // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns a
  // string.
  EXPECT_EQ(crypto_pwhash_scryptsalsa208sha256(
                stream, sizeof stream, password.data(), password.size(),
                reinterpret_cast<const unsigned char*>(raw.data() + 6), ops, mem),
            0);
  // Reading the key back repeats this XOR with the same password, which restores the plain bytes.
  for (std::size_t i = 0; i < sizeof stream; ++i)
    raw[54 + i] = static_cast<char>(raw[54 + i] ^ stream[i]);
  return plain_file.substr(0, start) + encode_base64(raw) + "\n";
}

TEST(Minisign, APasswordProtectedSecretKeySignsWithTheRightPasswordOnly) {
  const KeyFiles files = generate_unencrypted_key_pair();
  const std::string locked = encrypt_key_file(files.secret_file, "correct horse");
  EXPECT_TRUE(secret_key_is_encrypted(locked).value());
  const auto key = parse_secret_key(locked, "correct horse");
  ASSERT_TRUE(key) << key.error().text;
  const PublicKey pub = parse_public_key(files.public_file).value();
  // The key id lies inside the encrypted region, so a match with the public key shows decryption
  // worked.
  EXPECT_EQ(key->key_id, pub.key_id);
  EXPECT_TRUE(verify(pub, parse_signature(sign_file(*key, "file", "c")).value(), "file"));

  // The wrong password yields a corrupt key, which is refused with the same text as a damaged
  // file.
  const auto wrong = parse_secret_key(locked, "wrong horse");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text,
            "Invalid minisign secret key: wrong password or a damaged key file");
}

}  // namespace
}  // namespace kestrova::updater
