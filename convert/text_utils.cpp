/*
 * Cleans text for names and the log. SingleLineName turns each control sequence (C0, DEL, C1 and
 * U+2028/U+2029 in UTF-8) into one space and then trims, StripControlChars drops only bytes below
 * 32, and Trim and HasCharAboveSpace share one blank test, codes 32 or less.
 */
#include "convert/text_utils.h"

#include <algorithm>

namespace {

// Bytes 128 and up are never blank, so UTF-8 characters at the ends are kept.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The length of the control character that starts `text` at `pos`, or 0.
std::size_t ControlCharLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (byte(pos) < 32 || byte(pos) == 127) return 1;
  // U+0080 .. U+009F are 0xC2 0x80 .. 0xC2 0x9F in UTF-8.
  if (byte(pos) == 0xC2 && pos + 1 < text.size() && byte(pos + 1) >= 0x80 &&
      byte(pos + 1) <= 0x9F) {
    return 2;
  }
  // U+2028 and U+2029 are 0xE2 0x80 0xA8 and 0xE2 0x80 0xA9.
  if (byte(pos) == 0xE2 && pos + 2 < text.size() && byte(pos + 1) == 0x80 &&
      (byte(pos + 2) == 0xA8 || byte(pos + 2) == 0xA9)) {
    return 3;
  }
  return 0;
}

}  // namespace

std::string SingleLineName(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t control = ControlCharLength(text, pos);
    if (control > 0) {
      line += ' ';
      // The whole sequence becomes one space: the three bytes of U+2028 between "a" and "b" give
      // "a b".
      pos += control;
    } else {
      line += text[pos++];
    }
  }
  return Trim(line);
}

std::string StripControlChars(std::string_view text) {
  std::string stripped(text);
  stripped.erase(std::remove_if(stripped.begin(), stripped.end(), IsControlChar), stripped.end());
  return stripped;
}

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

bool HasCharAboveSpace(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return true;
  }
  return false;
}

std::string Counted(long long count, std::string_view one, std::string_view many) {
  // Only a count of exactly 1 takes `one`, so 0 gives "0 statuses".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}
