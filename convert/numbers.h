#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The one reader of numbers written as text. The source holds numbers in
// two spellings, and each place that reads one names the spelling it takes:
//
// - Whole: an optional minus sign and one or more decimal digits, nothing
//   before or after them, within the 64-bit signed range. Every value bound
//   into the target as a number (ids, times, versions, flags) is read so.
// - Loose: what CVSTrac itself takes for a number: spaces (byte 32) in
//   front, an optional sign, then decimal digits, or hexadecimal digits
//   after "$", "x" or "0x" (either case of the x), and nothing after them,
//   within the 32-bit signed range. The numbers the conversion interprets
//   rather than copies (a ticket's priority and severity, the time of a
//   remark) are read so: " 3" or "$1F" there is still a number.
enum class TNumberSpelling { Whole, Loose };

enum class TNumberFault {
  None,
  NotANumber,  // a text of another form
  OutOfRange,  // digits beyond the spelling's range
};

struct TNumber {
  std::int64_t value = 0;  // 0 unless fault is None
  TNumberFault fault = TNumberFault::None;
};

// Digits beyond the range are reported as such even when other characters
// follow them.
TNumber ReadNumber(std::string_view text, TNumberSpelling spelling);

// The value, or empty for a text that does not read.
std::optional<std::int64_t> WholeNumberValue(std::string_view text);
std::optional<std::int32_t> LooseNumberValue(std::string_view text);

// The value of a numeric position of `statement`: `text` read as a whole
// number, times `scale` (seconds to microseconds). Throws EDataError with the
// statement and a reason naming the text when it does not read, or when the
// product leaves the 64-bit range.
std::int64_t NumericPosition(std::string_view text, std::string_view statement,
                             std::int64_t scale = 1);

// Checked arithmetic: empty when the result leaves the 64-bit signed range.
std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> CheckedSum(std::int64_t a, std::int64_t b);
