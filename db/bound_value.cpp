#include "db/bound_value.h"

#include <limits>

#include "db/sqlite_exception.h"

namespace {

[[noreturn]] void RejectNumber(const std::string& statement, const std::string& reason) {
  throw ESQLiteException::ForStatement("Error executing SQL", statement, reason);
}

}  // namespace

std::int64_t ParseNumericPosition(std::string_view text, const std::string& statement,
                                  std::int64_t scale) {
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  std::size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) pos = 1;
  if (pos == text.size()) RejectNumber(statement, quoted + " is not a whole number");

  // Accumulated on the negative side so that the smallest 64-bit value fits.
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') RejectNumber(statement, quoted + " is not a whole number");
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value)) {
      RejectNumber(statement, quoted + " is outside the 64-bit integer range");
    }
  }
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min()) {
      RejectNumber(statement, quoted + " is outside the 64-bit integer range");
    }
    value = -value;
  }
  if (__builtin_mul_overflow(value, scale, &value)) {
    RejectNumber(statement, quoted + " times " + std::to_string(scale) +
                                " is outside the 64-bit integer range");
  }
  return value;
}
