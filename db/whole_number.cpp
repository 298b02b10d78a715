/*
 * Reads whole numbers from text through std::from_chars, and does 64-bit arithmetic that reports
 * overflow as an empty result.
 */
#include "db/whole_number.h"

#include <charconv>
#include <system_error>

TWholeNumber ReadWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a leading '-' but no '+' and no spaces; empty text fails with
  // invalid_argument.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A number too large is reported as such even with other characters
  // after its digits.
  if (error == std::errc::result_out_of_range) return {0, TWholeNumberFault::OutOfRange};
  // Stopping before the end means there were other characters after the digits, e.g. "12a" or
  // "1.5".
  if (error != std::errc() || stop != end) return {0, TWholeNumberFault::NotWholeNumber};
  return {value, TWholeNumberFault::None};
}

std::optional<std::int64_t> WholeNumberValue(std::string_view text) {
  const TWholeNumber number = ReadWholeNumber(text);
  if (number.fault != TWholeNumberFault::None) return std::nullopt;
  return number.value;
}

std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  // The GCC and Clang builtin computes the exact product and reports whether it fits in 64 bits.
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<std::int64_t> CheckedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}
