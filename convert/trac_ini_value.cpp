#include "convert/trac_ini_value.h"

#include <cstddef>
#include <cstdint>

#include "convert/text_decoder.h"

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point that starts `text` at `pos` and its length in bytes; an
// invalid sequence reads as kInvalid of length 1.
struct TCodePoint {
  char32_t value;
  std::size_t length;
};

TCodePoint CodePointAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (!IsValidUtf8(text.substr(pos, length)) || pos + length > text.size()) {
    return {kInvalid, 1};
  }
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(pos + i) & 0x3F);
  return {value, length};
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The characters Python's str.strip() removes, which configparser applies to
// every value it reads.
bool IsPythonBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

bool IsTracIniValue(std::string_view value) {
  char32_t first = 0, last = 0;
  for (std::size_t pos = 0; pos < value.size();) {
    const TCodePoint c = CodePointAt(value, pos);
    if (c.value == kInvalid || IsControl(c.value)) return false;
    if (pos == 0) first = c.value;
    last = c.value;
    pos += c.length;
  }
  return value.empty() || (!IsPythonBlank(first) && !IsPythonBlank(last));
}

std::string TracIniText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  std::size_t kept = 0;  // the length of `line` up to its last character that is no blank
  for (std::size_t pos = 0; pos < text.size();) {
    const TCodePoint c = CodePointAt(text, pos);
    if (c.value == kInvalid) {
      line += "\xEF\xBF\xBD";
    } else if (IsControl(c.value)) {
      line += ' ';
    } else {
      line.append(text, pos, c.length);
    }
    pos += c.length;
    if (c.value == kInvalid || (!IsControl(c.value) && !IsPythonBlank(c.value))) {
      kept = line.size();
    } else if (kept == 0) {
      line.clear();  // a blank before the first character that stays
    }
  }
  line.resize(kept);
  return line;
}

std::string TracAdminArgument(std::string_view value) {
  std::string argument = "'";
  for (const char c : value) {
    if (c == '\'') {
      argument += "'\"'\"'";
    } else if (c == '\\') {
      argument += "'\\'";
    } else {
      argument += c;
    }
  }
  return argument + "'";
}
