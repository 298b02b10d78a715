#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 as RFC 1321 defines it. No state is kept between calls.
inline constexpr std::size_t kDigestBytes = 128 / 8;  // MD5 digests are 128 bits
using TDigest = std::array<std::uint8_t, kDigestBytes>;

// The digest of exactly the bytes of `text` (8-bit, zero bytes included).
TDigest DigestOfText(std::string_view text);
// 32 hexadecimal digits, upper case, in digest byte order.
std::string DigestToHex(const TDigest& digest);
