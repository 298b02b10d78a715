#pragma once

#include <cstddef>
#include <string_view>

// Character classes of the Trac wiki parser's patterns, which are Python
// regular expressions over Unicode text: \w, \s, \d, and the upper- and
// lower-case letters its page names are made of. The tables come from the
// Python that runs Trac (scripts/unicode-classes), so a character is
// classified here as the target classifies it.
namespace markup {

// One code point of UTF-8 text and its length in bytes. A byte that does not
// start a well-formed sequence reads as U+FFFD of length 1, so every byte
// position decodes to something and no read passes the end.
struct TCodePoint {
  char32_t Value = 0;
  std::size_t Length = 0;
};
TCodePoint DecodeBeyondAscii(std::string_view text, std::size_t pos);
inline TCodePoint DecodeAt(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return {byte, 1};
  return DecodeBeyondAscii(text, pos);
}

// The code point that ends just before `pos` (its first byte at or after
// `floor`); U+0000 when there is none.
char32_t DecodeBefore(std::string_view text, std::size_t pos, std::size_t floor = 0);

// Beyond ASCII, by the tables.
bool IsTracWordBeyondAscii(char32_t c);
bool IsTracSpaceBeyondAscii(char32_t c);
bool IsTracDecimalBeyondAscii(char32_t c);
bool IsTracUpperBeyondAscii(char32_t c);
bool IsTracLowerBeyondAscii(char32_t c);

// \w
inline bool IsTracWord(char32_t c) {
  if (c < 0x80)
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return IsTracWordBeyondAscii(c);
}

// \s
inline bool IsTracSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  return IsTracSpaceBeyondAscii(c);
}

// \d
inline bool IsTracDecimal(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return IsTracDecimalBeyondAscii(c);
}

// A capital of a page name.
inline bool IsTracUpper(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return IsTracUpperBeyondAscii(c);
}

// A small letter of a page name.
inline bool IsTracLower(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return IsTracLowerBeyondAscii(c);
}

// The characters at which Python's str.splitlines ends a line, which Trac
// does to every text before it formats it (vertical tab and form feed are
// made spaces first, so they are not among them).
bool IsTracLineBreak(char32_t c);

// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace markup
