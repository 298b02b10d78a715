#pragma once

#include <string>
#include <string_view>

// Letter-case folding of the letters A to Z only; every other byte, those
// above 127 included, compares as it is.
std::string AsciiLower(std::string_view text);
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
