#pragma once

#include <string>
#include <string_view>

// Characters of code 0 to 31, which end or break a line of text.
inline bool IsControlChar(char c) { return static_cast<unsigned char>(c) < 32; }

// `text` without its control characters (code 0 to 31).
std::string StripControlChars(std::string_view text);

// `text` without the characters of code 32 (space) or less at both ends.
std::string Trim(std::string_view text);

// Whether `text` holds any character above space, i.e. Trim(text) is not empty.
bool HasCharAboveSpace(std::string_view text);

// `text` (UTF-8) as a name Trac can show and open: every control character
// (C0, DEL, C1, and the line and paragraph separators U+2028 and U+2029)
// becomes a space, then the blanks at both ends go (as Trim). A name with a
// line break in it could not be reached through Trac's pages.
std::string SingleLineName(std::string_view text);

// "1 status", "3 statuses": a count with its noun, as the log says it.
std::string Counted(long long count, std::string_view one, std::string_view many);
