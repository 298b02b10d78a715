/*
 * Checks two readers of number text. NumericPosition takes only plain decimal 64-bit text and
 * multiplies it by a scale; otherwise it fails with an EDataError that names the SQL statement the
 * value was headed for. LooseNumberValue reads CVSTrac's looser 32-bit spelling and gives no value
 * when the text does not fit it.
 */
#include "convert/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/conversion_error.h"
#include "tests/support/test_support.h"

namespace {

// Appears only in the failure messages, as the statement the value was meant for.
const char* const kInsert = "INSERT INTO item (n) VALUES (?);";

// The value a numeric position takes, or the failure's message.
std::string Position(const std::string& text, std::int64_t scale = 1) {
  std::string value;
  const std::string failure =
      FailureOf<EDataError>([&] { value = std::to_string(NumericPosition(text, kInsert, scale)); });
  return failure.empty() ? value : failure;
}

}  // namespace

// Leading zeros and a minus on zero drop out, and both ends of the 64-bit range are accepted.
TEST(NumericPosition, WholeNumbersGiveTheirValue) {
  const std::pair<std::string, std::string> cases[] = {
      {"42", "42"},
      {"007", "7"},
      {"-3", "-3"},
      {"0", "0"},
      {"-0", "0"},
      {"-007", "-7"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Position(text), value) << text;
}

// Any other text fails the statement it was headed for, naming the text.
TEST(NumericPosition, OtherTextsFailNamingTheText) {
  const std::string context = std::string("Error executing SQL \"") + kInsert + "\" : ";
  // Only ASCII digits after an optional minus pass; an overlong number is reported as out of range
  // even with a stray letter after it.
  const std::pair<std::string, std::string> cases[] = {
      {"", "'' is not a whole number"},
      {"-", "'-' is not a whole number"},
      {"1.5", "'1.5' is not a whole number"},
      {" 12", "' 12' is not a whole number"},
      {"12 ", "'12 ' is not a whole number"},
      {"12a", "'12a' is not a whole number"},
      {"+5", "'+5' is not a whole number"},
      {"--5", "'--5' is not a whole number"},
      {"0x10", "'0x10' is not a whole number"},
      {"1e3", "'1e3' is not a whole number"},
      {"\xEF\xBC\x91\xEF\xBC\x92",
       "'\xEF\xBC\x91\xEF\xBC\x92' is not a whole number"},  // full-width 12
      {"9223372036854775808", "'9223372036854775808' is outside the 64-bit integer range"},
      {"-9223372036854775809", "'-9223372036854775809' is outside the 64-bit integer range"},
      {"99999999999999999999", "'99999999999999999999' is outside the 64-bit integer range"},
      {"99999999999999999999x", "'99999999999999999999x' is outside the 64-bit integer range"},
  };
  for (const auto& [text, reason] : cases) EXPECT_EQ(Position(text), context + reason) << text;
}

// 9223372036854 times 1000000 is 9223372036854000000, just under the maximum 9223372036854775807;
// one more, 9223372036855, gives 9223372036855000000 and fails, as does its negative below the
// minimum.
TEST(NumericPosition, ScaleMultipliesWithinRange) {
  const std::string context = std::string("Error executing SQL \"") + kInsert + "\" : ";
  EXPECT_EQ(Position("1700000000", 1000000), "1700000000000000");
  EXPECT_EQ(Position("-5", 1000000), "-5000000");
  EXPECT_EQ(Position("9223372036854", 1000000), "9223372036854000000");
  EXPECT_EQ(Position("9223372036855", 1000000),
            context + "'9223372036855' times 1000000 is outside the 64-bit integer range");
  EXPECT_EQ(Position("-9223372036855", 1000000),
            context + "'-9223372036855' times 1000000 is outside the 64-bit integer range");
}

// The spelling CVSTrac itself reads: spaces in front, a sign, decimal or
// hexadecimal digits, nothing after them, 32 bits.
TEST(LooseNumberValue, ReadsWhatCVSTracTakesForANumber) {
  // A blank may lead but a tab may not, and nothing may follow the digits; 4294967298 is 2^32 + 2
  // and is refused rather than wrapped to 2; -2147483648 is spelled -2147483647 - 1 to stay an
  // int.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"3", 3},
      {"  3", 3},
      {"+3", 3},
      {"-3", -3},
      {"$1F", 31},
      {"x1f", 31},
      {"X10", 16},
      {"0x10", 16},
      {"-0x1", -1},
      {"0X3", 3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"4294967298", std::nullopt},
      {"3 ", std::nullopt},
      {"2a", std::nullopt},
      {"\t3", std::nullopt},
      {"--3", std::nullopt},
      {"-+3", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LooseNumberValue(text), value) << text;
}
