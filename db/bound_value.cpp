/*
 * Turns the text of a number into an integer scaled for a statement, and fails as an SQLite
 * statement error that quotes the text and names the reason.
 */
#include "db/bound_value.h"

#include "db/sqlite_exception.h"
#include "db/whole_number.h"

namespace {

[[noreturn]] void RejectNumber(std::string_view statement, std::string_view text,
                               const std::string& reason) {
  throw ESQLiteException::ForStatement("Error executing SQL", statement,
                                       "'" + std::string(text) + "' " + reason);
}

}  // namespace

std::int64_t ParseNumericPosition(std::string_view text, std::string_view statement,
                                  std::int64_t scale) {
  const TWholeNumber number = ReadWholeNumber(text);
  if (number.fault == TWholeNumberFault::NotWholeNumber) {
    RejectNumber(statement, text, "is not a whole number");
  }
  if (number.fault == TWholeNumberFault::OutOfRange) {
    RejectNumber(statement, text, "is outside the 64-bit integer range");
  }
  // An empty result means the product left 64 bits, as 10^18 times a scale of 10 would; the text
  // is rejected rather than wrapped.
  const std::optional<std::int64_t> scaled = CheckedProduct(number.value, scale);
  if (!scaled) {
    RejectNumber(statement, text,
                 "times " + std::to_string(scale) + " is outside the 64-bit integer range");
  }
  return *scaled;
}
