#include "convert/shown_line.h"

#include <cstddef>
#include <cstdint>

namespace {

const char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& shown, unsigned char byte) {
  shown += "\\x";
  // The high nibble is written first, then the low one; for example, byte 0x1b gives "\x1b".
  shown += kHex[byte >> 4];
  shown += kHex[byte & 15];
}

void AppendCodePointEscape(std::string& shown, std::uint32_t code) {
  shown += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) shown += kHex[(code >> shift) & 15];
}

// The length of the well-formed UTF-8 sequence at `pos` (2 to 4) and its
// code point, or 0 when the bytes there are no such sequence (overlong
// forms, surrogates and values beyond U+10FFFF included).
std::size_t Utf8Sequence(std::string_view text, std::size_t pos, std::uint32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length;
  std::uint32_t min;
  // The lead bytes 0xC0, 0xC1 and 0xF5 and above fall through to the refusal, because they could
  // only start overlong or out-of-range forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused, and its lead byte is escaped.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(pos + i) & 0x3F);
  }
  // The minimum check catches overlong forms; for example, E0 80 80 decodes to 0, which is below
  // 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string ShownLine(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  AppendShownLine(shown, text);
  return shown;
}

void AppendShownLine(std::string& shown, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // Most lines are printable ASCII throughout: taken a run at a time.
    std::size_t plain = pos;
    while (plain < text.size() && text[plain] >= ' ' && text[plain] < '\x7f') ++plain;
    if (plain > pos) {
      shown.append(text.substr(pos, plain - pos));
      pos = plain;
      if (pos == text.size()) break;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    // A byte below 0x80 that reaches this point is always a control or DEL, because the printable
    // run above stopped at it.
    if (byte < 0x80) {
      if (byte == '\t') {
        shown += "\\t";
      } else if (byte == '\n') {
        shown += "\\n";
      } else if (byte == '\r') {
        shown += "\\r";
      } else {
        AppendByteEscape(shown, byte);  // the other controls and DEL
      }
      ++pos;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = Utf8Sequence(text, pos, code);
    if (length == 0) {
      // Only the lead byte is escaped here; the bytes after it are checked on their own, so a
      // stray continuation byte becomes \xHH too.
      AppendByteEscape(shown, byte);
      ++pos;
    } else if (code <= 0x9F || code == 0x2028 || code == 0x2029) {
      AppendCodePointEscape(shown, code);
      pos += length;
    } else {
      shown.append(text.substr(pos, length));
      pos += length;
    }
  }
}
