/*
 * Reads integers written as text under one of two spelling rule sets and returns either the value
 * or the kind of fault. Thin wrappers turn that result into an optional, or throw EDataError for a
 * statement's numeric position. The magnitude is read unsigned by std::from_chars and checked
 * against the spelling's bounds before the sign is applied, so the most negative value reads
 * without overflow. The checked sum and product use the compiler's overflow builtins.
 */
#include "convert/numbers.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "convert/conversion_error.h"

namespace {

struct TSpellingRules {
  bool leadingSpaces;
  bool plusSign;
  bool hexPrefixes;
  std::uint64_t largest;   // magnitude of the largest value
  std::uint64_t smallest;  // magnitude of the smallest (negative) value
};

// The bounds are the int64 range: 2^63-1 when positive, 2^63 when negative. kLoose below is the
// int32 range, 2^31-1 and 2^31.
constexpr TSpellingRules kWhole{false, false, false,
                                std::uint64_t{std::numeric_limits<std::int64_t>::max()},
                                std::uint64_t{1} << 63};
constexpr TSpellingRules kLoose{true, true, true,
                                std::uint64_t{std::numeric_limits<std::int32_t>::max()},
                                std::uint64_t{1} << 31};

// The base its prefix gives the digits at `pos`, which moves past the prefix.
int Base(std::string_view text, std::size_t& pos) {
  // "$" or "x" alone, or "0x", gives base 16. For "$1F", pos moves to 1 and from_chars reads "1F"
  // as 31. A "0" not followed by an x stays decimal.
  if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
    pos += 1;
    return 16;
  }
  if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    pos += 2;
    return 16;
  }
  return 10;
}

std::int64_t Signed(std::uint64_t magnitude, bool negative) {
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == 0) return 0;
  // Subtracting 1 before negating keeps 2^63 from overflowing: 9223372036854775808 becomes
  // -9223372036854775807 - 1, the smallest int64.
  return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

[[noreturn]] void RejectPosition(std::string_view statement, std::string_view text,
                                 const std::string& reason) {
  throw EDataError::ForStatement(statement, "'" + std::string(text) + "' " + reason);
}

}  // namespace

TNumber ReadNumber(std::string_view text, TNumberSpelling spelling) {
  const TSpellingRules& rules = spelling == TNumberSpelling::Whole ? kWhole : kLoose;
  std::size_t pos = 0;
  if (rules.leadingSpaces) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool negative = false;
  // Only one sign is taken, and "+" only under Loose. Under Whole, "+5" reaches from_chars with
  // its "+" and reads as NotANumber.
  if (pos < text.size() && (text[pos] == '-' || (rules.plusSign && text[pos] == '+'))) {
    negative = text[pos] == '-';
    ++pos;
  }
  const int base = rules.hexPrefixes ? Base(text, pos) : 10;

  // The digits alone, read without a sign of their own: a second sign is no digit.
  const char* end = text.data() + text.size();
  std::uint64_t magnitude = 0;
  const auto [stop, error] = std::from_chars(text.data() + pos, end, magnitude, base);
  // from_chars reports values past 2^64-1 as out of range. No digits at all (an empty text or a
  // lone "-") is invalid_argument, hence NotANumber.
  if (error == std::errc::result_out_of_range) return {0, TNumberFault::OutOfRange};
  if (error != std::errc()) return {0, TNumberFault::NotANumber};
  // Under Loose, "-2147483648" has magnitude 2^31, which equals smallest and is accepted;
  // "2147483648" exceeds largest and is OutOfRange. This check comes before the test of trailing
  // text.
  if (magnitude > (negative ? rules.smallest : rules.largest)) {
    return {0, TNumberFault::OutOfRange};
  }
  if (stop != end) return {0, TNumberFault::NotANumber};
  return {Signed(magnitude, negative), TNumberFault::None};
}

std::optional<std::int64_t> WholeNumberValue(std::string_view text) {
  const TNumber number = ReadNumber(text, TNumberSpelling::Whole);
  if (number.fault != TNumberFault::None) return std::nullopt;
  return number.value;
}

std::optional<std::int32_t> LooseNumberValue(std::string_view text) {
  const TNumber number = ReadNumber(text, TNumberSpelling::Loose);
  if (number.fault != TNumberFault::None) return std::nullopt;
  // The cast is exact, because the Loose bounds keep every accepted value within int32.
  return static_cast<std::int32_t>(number.value);
}

std::int64_t NumericPosition(std::string_view text, std::string_view statement,
                             std::int64_t scale) {
  const TNumber number = ReadNumber(text, TNumberSpelling::Whole);
  if (number.fault == TNumberFault::NotANumber) {
    RejectPosition(statement, text, "is not a whole number");
  }
  if (number.fault == TNumberFault::OutOfRange) {
    RejectPosition(statement, text, "is outside the 64-bit integer range");
  }
  // With a scale of 1000000, a time of 9300000000000 seconds gives 9.3e18, which exceeds 2^63-1
  // (about 9.22e18), so the call throws.
  const std::optional<std::int64_t> scaled = CheckedProduct(number.value, scale);
  if (!scaled) {
    RejectPosition(statement, text,
                   "times " + std::to_string(scale) + " is outside the 64-bit integer range");
  }
  return *scaled;
}

std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  // The builtin returns true on overflow. The wrapped value it leaves in product is then
  // discarded.
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<std::int64_t> CheckedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}
