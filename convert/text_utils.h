#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// `text` without the characters of code 32 (space) or less at both ends.
std::string Trim(std::string_view text);

// Whether `text` holds any character above space, i.e. Trim(text) is not empty.
bool HasCharAboveSpace(std::string_view text);

// Reads a 32-bit signed whole number: leading spaces (byte 32) skipped, an
// optional sign, then decimal digits, or hexadecimal digits introduced by
// "$", "x" or "0x" (either case of the x), and nothing after them. Empty
// when the text has another form or the number leaves the 32-bit range.
std::optional<std::int32_t> ReadInt32(std::string_view text);
