// libFuzzer target for the readers of source text: each input goes through
// every one of them, and what each gives back is checked against what it
// promises, not only for crashes. A broken promise aborts, which libFuzzer
// reports with the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion_error.h"
#include "convert/custom_field_names.h"
#include "convert/numbers.h"
#include "convert/shown_line.h"
#include "convert/text_decoder.h"
#include "convert/text_utils.h"
#include "convert/trac_ini_value.h"

namespace {

// Wide enough to hold any product the checks form; a compiler extension.
__extension__ typedef __int128 TWide;

// Every input byte is printed as a \xNN escape, so inputs holding zero or control bytes show whole
// in the log before the abort.
void Require(bool holds, const char* promise, std::string_view input) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\ninput (%zu bytes): ", promise, input.size());
  for (const char c : input) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Any other character gives -1, which the callers reject through their digit range checks in base
// 10 and base 16 alike.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of the optional minus sign and decimal digits that `text` starts
// with, read into a wide number that stops growing once it is past any 64-bit
// value; `whole` tells whether they are all of the text.
std::optional<TWide> LeadingWholeNumber(std::string_view text, bool& whole) {
  // Only a first byte can be the sign: "--5" has no digit after its minus, so it gives nullopt.
  std::size_t pos = text.substr(0, 1) == "-" ? 1 : 0;
  const std::size_t first = pos;
  TWide magnitude = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    // The 2^70 cap lies past every 64-bit value, so overlong digit runs still fail the range test,
    // while magnitude * 10 + 9 stays far inside 128 bits.
    magnitude = std::min<TWide>(magnitude * 10 + (text[pos] - '0'), TWide{1} << 70);
  }
  // Whole needs at least one digit, so "" and "-" alone are never whole.
  whole = pos > first && pos == text.size();
  if (pos == first) return std::nullopt;
  return first == 1 ? -magnitude : magnitude;
}

void CheckWholeNumbers(std::string_view text) {
  bool whole = false;
  const std::optional<TWide> leading = LeadingWholeNumber(text, whole);
  // The exact value is compared, so "-9223372036854775808" is in range while "9223372036854775808"
  // is not.
  const bool leadingInRange = leading && *leading >= INT64_MIN && *leading <= INT64_MAX;
  const bool inRange = whole && leadingInRange;
  const TNumber number = ReadNumber(text, TNumberSpelling::Whole);
  switch (number.fault) {
    case TNumberFault::None:
      Require(inRange && number.value == *leading, "a whole number reads as its value", text);
      break;
    case TNumberFault::NotANumber:
      // A fault that is not a number fits, for example, "12a" (digits in range, then more) or "x"
      // (no digits), but never "12" or an overlong digit run.
      Require(!whole && (!leading || leadingInRange),
              "only a text of another form is no whole number", text);
      break;
    case TNumberFault::OutOfRange:
      // Digits beyond 64 bits are named as such, whatever follows them.
      Require(leading && !leadingInRange, "only digits beyond 64 bits are out of range", text);
      break;
  }
  // A numeric position takes the same number times its scale, or fails the
  // statement.
  const TWide scaled = inRange ? *leading * 1000000 : 0;
  // With the scale of 1000000, 9223372036854 becomes 9223372036854000000 and is bindable, while
  // 9223372036855 goes past INT64_MAX and must throw.
  const bool bindable = inRange && scaled >= INT64_MIN && scaled <= INT64_MAX;
  try {
    const std::int64_t bound = NumericPosition(text, "INSERT", 1000000);
    Require(bindable && bound == scaled, "a position takes its value times the scale", text);
  } catch (const EDataError&) {
    // Only EDataError counts as a refusal here. Any other exception leaves the target, and
    // libFuzzer reports it as a crash.
    Require(!bindable, "a position in range is bound", text);
  }
}

// The loose spelling by its description: spaces, a sign, then decimal
// digits or hexadecimal digits after "$", "x" or "0x", nothing after them.
std::optional<std::int32_t> ReferenceLoose(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // The sign is noted before it is stepped over, and a "+" changes nothing, so "-$1F" reads as -31
  // and "+x10" reads as 16.
  const bool negative = pos < text.size() && text[pos] == '-';
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
  int base = 10;
  if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
    base = 16;
    pos += 1;
  } else if (text.substr(pos, 2) == "0x" || text.substr(pos, 2) == "0X") {
    base = 16;
    pos += 2;
  }
  // A text that holds nothing after the spaces, sign and prefix, such as "" or "-0x", has no
  // value.
  if (pos >= text.size()) return std::nullopt;
  TWide magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = HexValue(text[pos]);
    // A digit is refused if it is not hexadecimal or is too large for the base, so "A" fails in
    // base 10.
    if (digit < 0 || digit >= base) return std::nullopt;
    // The 2^40 cap keeps the arithmetic small but still lies past the int32 range, so overlong
    // inputs give nullopt.
    magnitude = std::min<TWide>(magnitude * base + digit, TWide{1} << 40);
  }
  const TWide value = negative ? -magnitude : magnitude;
  // The range is not symmetric: "-2147483648" reads, but "2147483648" does not.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

void CheckLoose(std::string_view text) {
  const std::optional<std::int32_t> read = LooseNumberValue(text);
  Require(read == ReferenceLoose(text), "the loose spelling reads as described", text);
  // std::to_string writes plain decimal with a leading minus, and the loose reader must read that
  // back to the same value.
  if (read) Require(LooseNumberValue(std::to_string(*read)) == read, "a value reads back", text);
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

void CheckControlCharacters(std::string_view text) {
  const std::string input(text);
  const std::string stripped = StripControlChars(input);
  std::string expected;
  // Here only bytes below 32 count as control, so 127 is expected to survive stripping.
  std::copy_if(input.begin(), input.end(), std::back_inserter(expected),
               [](char c) { return !IsControl(c); });
  Require(stripped == expected, "stripping removes the control characters and only them", text);

  const std::string line = TracIniText(text);
  Require(IsTracIniValue(line), "an INI value is one that trac.ini holds as it is", text);
  Require(!IsTracIniValue(text) || line == text, "a value trac.ini holds stays as it is", text);
  // The argument is built from the INI value, not from the raw text, so this check covers the two
  // conversions done one after the other.
  const std::string argument = TracAdminArgument(line);
  Require(argument.find('\n') == std::string::npos && argument.find('\r') == std::string::npos,
          "a trac-admin argument stays on its line", text);

  const std::string trimmed = Trim(text);
  // Blank means any byte up to and including the space, which covers every control byte and not
  // only whitespace.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  Require(trimmed.empty() || (!blank(trimmed.front()) && !blank(trimmed.back())),
          "a trimmed text has no blank at either end", text);
  // An empty trim is found at position 0, so this check only bites when the trim is not empty.
  Require(input.find(trimmed) != std::string::npos, "trimming only cuts the ends", text);
  Require(HasCharAboveSpace(text) == !trimmed.empty(), "blank texts trim to nothing", text);

  const std::string shown = ShownLine(text);
  // Byte 127 is refused here, although StripControlChars keeps it.
  Require(std::none_of(shown.begin(), shown.end(), [](char c) { return IsControl(c) || c == 127; }),
          "a shown line holds no control byte", text);
  Require(SingleLineName(shown) == Trim(shown), "a shown line holds no control character", text);
  // ShownLine must be idempotent: running it a second time is a no-op.
  Require(ShownLine(shown) == shown, "showing a shown line changes nothing", text);
}

void CheckLabelRow(std::string_view text) {
  // The pattern [\s\S] matches any one byte, newline included, so "extra3_name" and "extra3\nname"
  // both name slot 3. Only the digits 1 to 5 match.
  static const std::regex kLabelRow("extra([1-5])[\\s\\S]name[\\s\\S]*");
  const std::string name(text);
  std::smatch match;
  const std::optional<int> slot = LabelSlot(name);
  if (std::regex_match(name, match, kLabelRow)) {
    // The single captured digit minus '0' gives the slot, so "extra4 name" gives 4.
    Require(slot == match[1].str()[0] - '0', "a label row names its slot", text);
  } else {
    Require(!slot, "any other row names no slot", text);
  }
}

std::string Decoded(const TTextDecoder& decoder, std::string_view bytes) {
  // The decoder is handed a copy, and that copy is what comes back, so the caller's bytes stay as
  // they were.
  std::string text(bytes);
  decoder.MakeUtf8(text);
  return text;
}

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 128; }

std::string AsciiPart(std::string_view text) {
  std::string ascii;
  // Both charsets checked are ASCII supersets, which is why the ASCII bytes must come out
  // unchanged and in order.
  std::copy_if(text.begin(), text.end(), std::back_inserter(ascii), IsAscii);
  return ascii;
}

void CheckDecoder(const TTextDecoder& decoder, std::string_view text) {
  const std::string utf8 = Decoded(decoder, text);
  Require(IsValidUtf8(utf8), "decoded text is valid UTF-8", text);
  Require(AsciiPart(utf8) == AsciiPart(text), "decoding keeps the ASCII bytes, in order", text);
  // Input that is already UTF-8 must come back byte for byte. For example, "é" must not be read
  // again as two Windows-1252 characters.
  if (IsValidUtf8(text)) Require(utf8 == text, "UTF-8 stays as it is", text);
}

// The first line is a label (decoded as a run would), the others the names
// of the fields declared before it.
void CheckFieldName(const TTextDecoder& decoder, std::string_view text) {
  // At least two characters are needed: a lower-case letter, then one or more of a-z, 0-9 or _. So
  // "a" alone is refused.
  static const std::regex kTracName("[a-z][a-z0-9_]+");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The text is split on each \n. A trailing newline leaves an empty last line, and an input with
  // no \n gives a single line, so lines.front() always exists.
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  lines.emplace_back(text.substr(start));
  std::string label = Decoded(decoder, lines.front());
  std::replace(label.begin(), label.end(), ' ', '_');
  // Taken names are not decoded, and the result is compared with them byte for byte.
  const std::vector<std::string> taken(lines.begin() + 1, lines.end());

  const TTracFieldName field = TracFieldName(label, taken);
  Require(std::regex_match(field.name, kTracName), "a field name is one Trac accepts", text);
  Require(std::find(taken.begin(), taken.end(), field.name) == taken.end(),
          "a field name is not taken", text);
  if (!field.derived) {
    std::string lowered = label;
    // Lowering is ASCII only, so decoded letters outside ASCII must appear unchanged in a name
    // that was not derived.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    Require(field.name == lowered, "a name not derived is the label in lower case", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The decoders are static so each is built once per process, not once per input.
  static const TTextDecoder windows1252;
  static const TTextDecoder latin2("ISO-8859-2");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Every check gets the same raw bytes, and the first broken promise ends the run.
  CheckWholeNumbers(text);
  CheckLoose(text);
  CheckControlCharacters(text);
  CheckLabelRow(text);
  CheckDecoder(windows1252, text);
  CheckDecoder(latin2, text);
  CheckFieldName(windows1252, text);
  return 0;
}
