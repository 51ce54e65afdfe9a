/*
 * Hashes a path's bytes with SHA-256 and writes the digest as lower-case hexadecimal.
 */
#include "util/path_hash.hpp"

#include <openssl/evp.h>

#include <array>

namespace kestrova::util {

std::string file_path_hash(std::string_view path) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(path.data(), path.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first, so byte 0x3a becomes "3a".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0f]);
  }
  return out;
}

}  // namespace kestrova::util
