#include "db/bound_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"
#include "tests/support/test_support.h"

namespace {

const std::string kInsert = "INSERT INTO item (n) VALUES (?);";

class BoundValue : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("test.db");
    ExecSql(path_, "CREATE TABLE item (n);");  // no affinity: the value is stored as bound
  }
  // Binds `value` into a fresh row; returns typeof and text of what was stored,
  // or the failure message.
  std::string Insert(const TBoundValue& value) {
    ExecSql(path_, "DELETE FROM item;");
    try {
      TSQLiteDatabase db(path_);
      db.RunStatement(kInsert, {value});
    } catch (const ESQLiteException& error) {
      EXPECT_TRUE(QueryRows(path_, "SELECT n FROM item;").empty()) << "a row was written";
      return error.what();
    }
    const auto rows = QueryRows(path_, "SELECT typeof(n), n FROM item;");
    return rows.at(0).at(0) + " " + rows.at(0).at(1);
  }

  TTempDir dir_;
  std::string path_;
};

TEST_F(BoundValue, WholeNumbersBindAsIntegers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"42", "integer 42"},
      {"007", "integer 7"},
      {"-3", "integer -3"},
      {"0", "integer 0"},
      {"-0", "integer 0"},
      {"-007", "integer -7"},
      {"9223372036854775807", "integer 9223372036854775807"},
      {"-9223372036854775808", "integer -9223372036854775808"},
  };
  for (const auto& [text, stored] : cases)
    EXPECT_EQ(Insert(TBoundValue::Number(text)), stored) << text;
}

TEST_F(BoundValue, OtherTextsFailNamingTheText) {
  const std::string context = "Error executing SQL \"" + kInsert + "\" : ";
  const std::vector<std::pair<std::string, std::string>> cases = {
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
  };
  for (const auto& [text, reason] : cases) {
    EXPECT_EQ(Insert(TBoundValue::Number(text)), context + reason) << text;
  }
}

TEST_F(BoundValue, ScaleMultipliesWithinRange) {
  EXPECT_EQ(Insert(TBoundValue::Number("1700000000", 1000000)), "integer 1700000000000000");
  EXPECT_EQ(Insert(TBoundValue::Number("-5", 1000000)), "integer -5000000");
  EXPECT_EQ(Insert(TBoundValue::Number("9223372036854", 1000000)), "integer 9223372036854000000");
  EXPECT_EQ(Insert(TBoundValue::Number("9223372036855", 1000000)),
            "Error executing SQL \"" + kInsert +
                "\" : '9223372036855' times 1000000 is outside the 64-bit integer range");
  EXPECT_EQ(Insert(TBoundValue::Number("-9223372036855", 1000000)),
            "Error executing SQL \"" + kInsert +
                "\" : '-9223372036855' times 1000000 is outside the 64-bit integer range");
}

TEST_F(BoundValue, TextsAndIntegersBindAsGiven) {
  EXPECT_EQ(Insert(TBoundValue::Text("007")), "text 007");
  EXPECT_EQ(Insert(TBoundValue::Text("it's")), "text it's");
  EXPECT_EQ(Insert(TBoundValue::Integer(-12)), "integer -12");
}

// A value that fails to bind stops the statement before anything runs,
// also when earlier values bound fine.
TEST_F(BoundValue, FailingLaterValueRunsNothing) {
  ExecSql(path_, "CREATE TABLE pair (a, b);");
  TSQLiteDatabase db(path_);
  const std::string sql = "INSERT INTO pair (a, b) VALUES (?, ?);";
  try {
    db.RunStatement(sql, {TBoundValue::Text("first"), TBoundValue::Number("12a")});
    FAIL() << "no exception";
  } catch (const ESQLiteException& error) {
    EXPECT_EQ(std::string(error.what()),
              "Error executing SQL \"" + sql + "\" : '12a' is not a whole number");
  }
  EXPECT_TRUE(QueryRows(path_, "SELECT * FROM pair;").empty());
}

}  // namespace
