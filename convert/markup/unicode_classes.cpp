/*
 * Decodes UTF-8 forward and backward, tests code points beyond ASCII against the Trac
 * character-class tables, and encodes code points back into UTF-8. Each class test is a binary
 * search over a table of inclusive ranges from the included data file, so it relies on each table
 * being sorted by First with no overlaps. Decoding turns any byte that does not start a
 * well-formed, shortest-form, non-surrogate sequence into U+FFFD of length one, so a caller can
 * step through any byte string.
 */
#include "convert/markup/unicode_classes.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace markup {
namespace {

struct TCodeRange {
  char32_t First;
  char32_t Last;
};

#include "convert/markup/unicode_classes_data.inc"

template <std::size_t N>
bool InRanges(const TCodeRange (&ranges)[N], char32_t c) {
  // upper_bound finds the first range starting above c, so only the range before it can hold c.
  // With {0x100,0x17F},{0x180,0x24F} and c = 0x150, it lands on the second range; the first holds
  // c because 0x150 <= 0x17F.
  const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                    [](char32_t v, const TCodeRange& r) { return v < r.First; });
  return it != std::begin(ranges) && c <= std::prev(it)->Last;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

TCodePoint DecodeBeyondAscii(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms. Lead bytes
  // above 0xF4 could only give values past U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, value = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, value = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, value = b0 & 0x07, least = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  if (left < length) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return {0xFFFD, 1};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms (three bytes for a value under 0x800), values past U+10FFFF, and UTF-16
  // surrogates.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {0xFFFD, 1};
  }
  return {value, length};
}

char32_t DecodeBefore(std::string_view text, std::size_t pos, std::size_t floor) {
  if (pos <= floor) return 0;
  std::size_t start = pos - 1;
  // Steps back over at most three continuation bytes and never below floor. If decoding from there
  // does not end exactly at pos, the bytes before pos are not one well-formed sequence, and U+FFFD
  // is returned.
  while (start > floor && pos - start < 4 &&
         IsContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  const TCodePoint cp = DecodeAt(text, start);
  return start + cp.Length == pos ? cp.Value : 0xFFFD;
}

bool IsTracWordBeyondAscii(char32_t c) { return InRanges(kWordRanges, c); }

bool IsTracSpaceBeyondAscii(char32_t c) { return InRanges(kSpaceRanges, c); }

bool IsTracDecimalBeyondAscii(char32_t c) { return InRanges(kDecimalRanges, c); }

bool IsTracUpperBeyondAscii(char32_t c) { return InRanges(kUpperRanges, c); }

bool IsTracLowerBeyondAscii(char32_t c) { return InRanges(kLowerRanges, c); }

bool IsTracLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace markup
