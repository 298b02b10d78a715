#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// How a whole-number text was read.
enum class TWholeNumberFault {
  None,
  NotWholeNumber,  // anything but an optional minus sign and decimal digits
  OutOfRange,      // a whole number outside the 64-bit signed range
};

struct TWholeNumber {
  std::int64_t value = 0;  // 0 unless fault is None
  TWholeNumberFault fault = TWholeNumberFault::None;
};

// The one reader of whole numbers: an optional minus sign and one or more
// decimal digits, nothing before or after them, within the 64-bit signed
// range.
TWholeNumber ReadWholeNumber(std::string_view text);

// ReadWholeNumber without the reason: empty for any text it does not take.
std::optional<std::int64_t> WholeNumberValue(std::string_view text);

// Checked arithmetic on whole numbers: empty when the result leaves the
// 64-bit signed range.
std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> CheckedSum(std::int64_t a, std::int64_t b);
