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
TCodePoint DecodeAt(std::string_view text, std::size_t pos);

// The code point that ends just before `pos` (its first byte at or after
// `floor`); U+0000 when there is none.
char32_t DecodeBefore(std::string_view text, std::size_t pos, std::size_t floor = 0);

bool IsTracWord(char32_t c);     // \w
bool IsTracSpace(char32_t c);    // \s
bool IsTracDecimal(char32_t c);  // \d
bool IsTracUpper(char32_t c);    // a capital of a page name
bool IsTracLower(char32_t c);    // a small letter of a page name

// The characters at which Python's str.splitlines ends a line, which Trac
// does to every text before it formats it (vertical tab and form feed are
// made spaces first, so they are not among them).
bool IsTracLineBreak(char32_t c);

// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace markup
