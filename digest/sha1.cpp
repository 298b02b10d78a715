/*
 * Hashes the given bytes in one pass with nettle's SHA-1 and spells the 20-byte digest as
 * hexadecimal.
 */
#include "digest/sha1.h"

#include <nettle/sha1.h>

#include <array>
#include <cstdint>

std::string Sha1Hex(std::string_view bytes) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
  sha1_digest(&context, digest.size(), digest.data());
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    // The high nibble comes first, so the byte 0xa5 gives "a5".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}
