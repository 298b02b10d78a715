#include "db/bound_value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/sqlite_database.h"
#include "tests/support/test_support.h"

// Values are bound as they are given: texts as texts, however they look,
// integers as integers. (Numbers that the source holds as text are read by
// the conversion before they get here.)
TEST(BoundValue, TextsAndIntegersBindAsGiven) {
  TTempDir dir;
  const std::string path = dir.File("test.db");
  ExecSql(path, "CREATE TABLE item (n);");  // no affinity: the value is stored as bound
  TSQLiteDatabase db(path);
  const std::string borrowed = "it's";
  for (const TBoundValue& value : {TBoundValue::Text("007"), TBoundValue::Borrowed(borrowed),
                                   TBoundValue::Integer(-12), TBoundValue::View(std::string_view()),
                                   TBoundValue::View(std::string_view(borrowed).substr(3))}) {
    db.RunStatement("INSERT INTO item (n) VALUES (?);", {value});
  }
  EXPECT_EQ(
      QueryRows(path, "SELECT typeof(n), n FROM item ORDER BY rowid;"),
      (std::vector<std::vector<std::string>>{
          {"text", "007"}, {"text", "it's"}, {"integer", "-12"}, {"text", ""}, {"text", "s"}}));
}
