#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Initial passwords that a person types from a printed list: drawn from the
// system's random source, from letters and digits without the ones that
// look alike in common fonts (0 O o, 1 l I).

// The characters of a password, each equally likely.
inline constexpr std::string_view kPasswordAlphabet =
    "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// How many characters a password has: 16 of 56 give about 93 bits.
inline constexpr std::size_t kPasswordLength = 16;

// Fills the span with random bytes; throws when it cannot.
using TRandomBytes = std::function<void(std::span<unsigned char>)>;

// The system's random source, getrandom(2); throws EInOutError naming the
// cause when it fails.
void SystemRandomBytes(std::span<unsigned char> bytes);

// A new password of kPasswordLength characters of kPasswordAlphabet. Bytes
// that would favour the first characters of the alphabet over the rest are
// drawn again, so every character is equally likely.
std::string RandomPassword(const TRandomBytes& random = SystemRandomBytes);
