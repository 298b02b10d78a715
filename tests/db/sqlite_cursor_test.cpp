#include "db/sqlite_cursor.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"
#include "tests/support/test_support.h"

namespace {

// Every row of a reader as text, its columns joined by '|'.
std::vector<std::string> AllRows(TRowReader& rows, int columns) {
  std::vector<std::string> seen;
  for (; !rows.AtEnd(); rows.NextRow()) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      line += (column > 0 ? "|" : "") + rows.ColumnText(column);
    }
    seen.push_back(line);
  }
  return seen;
}

class SQLiteCursor : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("test.db");
    // Declared kinds, an undeclared column whose first row is an integer,
    // NULLs, a zero byte inside a text and a blob.
    ExecSql(path_,
            "CREATE TABLE item (id INTEGER, name TEXT, loose, weight REAL, data BLOB);"
            "INSERT INTO item VALUES (1, 'a', 7, 2.5, X'41');"
            "INSERT INTO item VALUES (2, 'b' || char(0) || 'c', 'text', NULL, X'');"
            "INSERT INTO item VALUES ('x', NULL, 1.5, 'heavy', NULL);");
  }

  TTempDir dir_;
  std::string path_;
};

// The cursor and the whole result read every value alike.
TEST_F(SQLiteCursor, ReadsAsTheWholeResultDoes) {
  TSQLiteDatabase db(path_);
  const std::string sql = "SELECT * FROM item ORDER BY rowid;";
  TSQLiteTable whole = db.RunQuery(sql);
  TSQLiteCursor cursor = db.OpenCursor(sql);
  EXPECT_EQ(cursor.ColumnIndex("WEIGHT"), 3);
  const std::vector<std::string> expected = {"1|a|7|2.5|A", "2|b|0||", "0||1|0|"};
  EXPECT_EQ(AllRows(whole, 5), expected);
  EXPECT_EQ(AllRows(cursor, 5), expected);
  EXPECT_FALSE(cursor.NextRow());
  EXPECT_EQ(cursor.RowCount(), 3);
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { cursor.ColumnText(0); }), "Table is at End of File");
  EXPECT_EQ(cursor.ColumnIndex("name"), 1);  // column information stays
}

// Read into one string per column, kept from row to row, a value leaves
// nothing of the longer one before it, and a zero byte ends a text as above.
TEST_F(SQLiteCursor, ReadTextIntoKeptStringsReadsAsColumnText) {
  TSQLiteDatabase db(path_);
  TSQLiteCursor cursor = db.OpenCursor("SELECT * FROM item ORDER BY rowid;");
  std::vector<std::string> kept(5, std::string(40, '#'));
  std::vector<std::string> seen;
  for (; !cursor.AtEnd(); cursor.NextRow()) {
    std::string line;
    for (int column = 0; column < 5; ++column) {
      cursor.ReadText(column, kept[static_cast<std::size_t>(column)]);
      line += (column > 0 ? "|" : "") + kept[static_cast<std::size_t>(column)];
    }
    seen.push_back(line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1|a|7|2.5|A", "2|b|0||", "0||1|0|"}));
  std::string text;
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { cursor.ReadText(0, text); }),
            "Table is at End of File");
}

TEST_F(SQLiteCursor, EmptyResultIsAtEndWithoutColumns) {
  TSQLiteDatabase db(path_);
  TSQLiteCursor cursor = db.OpenCursor("SELECT * FROM item WHERE id = 99;");
  EXPECT_TRUE(cursor.AtEnd());
  EXPECT_EQ(cursor.RowCount(), 0);
  EXPECT_FALSE(cursor.NextRow());
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { cursor.ColumnIndex("id"); }),
            "Field id Not found. Empty dataset");
}

// The count is taken while the rows are being read, from the same state of
// the file, even when another program commits rows meanwhile (possible in
// WAL mode, where readers do not block writers).
TEST_F(SQLiteCursor, CountAndRowsComeFromOneStateOfTheFile) {
  ExecSql(path_, "PRAGMA journal_mode = WAL;");
  TSQLiteDatabase db(path_, TSQLiteDatabase::TOpenMode::ReadOnly);
  TSQLiteCursor cursor = db.OpenCursor("SELECT id FROM item;");
  ExecSql(path_, "INSERT INTO item (id) VALUES (4); INSERT INTO item (id) VALUES (5);");
  EXPECT_EQ(cursor.RowCount(), 3);
  EXPECT_EQ(AllRows(cursor, 1).size(), 3U);
  EXPECT_EQ(db.OpenCursor("SELECT id FROM item;").RowCount(), 5);
}

// A query that cannot start fails when the cursor opens, as the whole
// result's query does.
TEST_F(SQLiteCursor, FailuresAtTheStartAreThoseOfAWholeQuery) {
  TSQLiteDatabase db(path_);
  const auto failure = [&db](const std::string& sql) {
    return std::pair(FailureOf<ESQLiteException>([&] { db.OpenCursor(sql); }),
                     FailureOf<ESQLiteException>([&] { db.RunQuery(sql); }));
  };
  const auto [missing, missingWhole] = failure("SELECT * FROM missing;");
  EXPECT_EQ(missing, "Error executing SQL \"SELECT * FROM missing;\" : no such table: missing");
  EXPECT_EQ(missing, missingWhole);

  db.RunQuery("SELECT * FROM item;");  // the schema is known from here on
  sqlite3* other = nullptr;
  sqlite3_open(path_.c_str(), &other);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto [busy, busyWhole] = failure("SELECT * FROM item;");
  EXPECT_EQ(busy,
            "Could not prepare SQL statement \"SELECT * FROM item;\" : SQLite is Busy, file \"" +
                path_ + "\"");
  EXPECT_EQ(busy, busyWhole);
  sqlite3_close(other);
}

}  // namespace
