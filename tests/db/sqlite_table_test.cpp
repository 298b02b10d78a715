/*
 * Tests TSQLiteTable, the result set that TSQLiteDatabase::RunQuery returns, and the FloatText
 * helper. Most tests build a database file in a TTempDir with ExecSql, then open it with
 * TSQLiteDatabase and run a query. They walk the rows with AtEnd and NextRow and read ColumnKind,
 * ColumnText and ColumnIndex. Failures are checked by the exact ESQLiteException message that
 * FailureOf returns. The FloatText tests pin a format of fifteen significant digits with an
 * exponent form and the locale's decimal separator, and they put the C numeric locale back
 * afterwards.
 */
#include "db/sqlite_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// One case of the kind table: how the column is declared, the literal inserted into it, and the
// kind and text expected when it is read back.
struct TValueCase {
  std::string declaredType;  // empty: no declared type
  std::string valueSql;      // the stored value as an SQL expression
  // An int rather than a ck constant, so that the NULL and zero-length blob cases can expect a
  // plain 0.
  int kind;                  // ColumnKind
  std::string text;          // ColumnText
};

// One column of one row, declared and stored as the case says.
TEST(SQLiteTable, KindAndTextByDeclaredType) {
  // The upper-case standard names convert the stored value: under INTEGER, 'abc' reads as 0,
  // '12abc' as 12 and 2.7 as 2. With no declared type, the value's own storage class decides the
  // kind.
  const std::vector<TValueCase> cases = {
      {"INTEGER", "42", ckInteger, "42"},
      {"INTEGER", "-9223372036854775808", ckInteger, "-9223372036854775808"},
      {"INTEGER", "'abc'", ckInteger, "0"},
      {"INTEGER", "'12abc'", ckInteger, "12"},
      {"INTEGER", "2.7", ckInteger, "2"},
      // SQLite 3.37+ reports the standard names in upper case however declared.
      {"integer", "42", ckInteger, "42"},
      {"real", "2.5", ckFloat, "2.5"},
      {"blob", "X'41'", ckBlob, "A"},
      // INT is a standard name but not one of the integer kind's.
      {"INT", "42", ckText, "42"},
      {"int", "42", ckText, "42"},
      {"BOOLEAN", "1", ckInteger, "1"},
      {"boolean", "1", ckText, "1"},
      {"NUMERIC", "2.5", ckFloat, "2.5"},
      {"NUMERIC", "7", ckFloat, "7"},
      // Other lower-case names read as SQLite's own text of the value.
      {"numeric", "2.50", ckText, "2.5"},
      {"numeric", "'Customer Ref'", ckText, "Customer Ref"},
      {"FLOAT", "1e15", ckFloat, "1E15"},
      {"DOUBLE", "-0.5", ckFloat, "-0.5"},
      {"REAL", "2.5", ckFloat, "2.5"},
      {"REAL", "'abc'", ckFloat, "0"},
      {"TEXT", "'caf\xC3\xA9'", ckText, "caf\xC3\xA9"},
      {"text", "42", ckText, "42"},
      {"varchar(10)", "'abc'", ckText, "abc"},
      {"clob", "'page text'", ckText, "page text"},
      {"TEXT", "'a' || char(0) || 'b'", ckText, "a"},  // text ends at its first zero byte
      {"BLOB", "X'00FF41'", ckBlob,
       "\0\xFF"
       "A"s},
      {"BLOB", "X''", 0, ""},
      {"BLOB", "zeroblob(0)", 0, ""},
      {"BLOB", "''", 0, ""},
      {"TEXT", "NULL", 0, ""},
      {"INTEGER", "NULL", 0, ""},
      {"BLOB", "NULL", 0, ""},
      {"", "42", ckInteger, "42"},
      {"", "2.5", ckFloat, "2.5"},
      {"", "'abc'", ckText, "abc"},
      {"", "X'4142'", ckBlob, "AB"},
      {"", "NULL", 0, ""},
  };
  TTempDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TValueCase& c = cases[i];
    // Every case writes to the same kinds.db, so each one gets its own table (t0, t1, …) and no
    // case sees an earlier case's column declaration.
    std::string table = "t";
    table += std::to_string(i);
    const std::string path = dir.File("kinds.db");
    ExecSql(path, "CREATE TABLE " + table + " (v " + c.declaredType + ");" + "INSERT INTO " +
                      table + " VALUES (" + c.valueSql + ");");
    // Opened only after ExecSql has closed its own connection, so the table and its row are
    // already committed.
    TSQLiteDatabase db(path);
    const TSQLiteTable result = db.RunQuery("SELECT v FROM " + table + ";");
    ASSERT_EQ(result.RowCount(), 1);
    // The declared type and the literal are streamed into the message so that a failure names its
    // case.
    EXPECT_EQ(result.ColumnKind(0), c.kind) << c.declaredType << " " << c.valueSql;
    EXPECT_EQ(result.ColumnText(0), c.text) << c.declaredType << " " << c.valueSql;
  }
}

// Without a declared type the first row decides the kind for all rows.
TEST(SQLiteTable, FirstRowFixesTheKindOfAnUndeclaredColumn) {
  TTempDir dir;
  TSQLiteDatabase db(dir.File("test.db"), TSQLiteDatabase::TOpenMode::Create);
  // The first row's integer 1 fixes the kind as ckInteger. The later 'abc' then reads as 0 and 2.5
  // reads as 2, just as under a declared INTEGER.
  TSQLiteTable table = db.RunQuery("SELECT 1 UNION ALL SELECT 'abc' UNION ALL SELECT 2.5;");
  EXPECT_EQ(table.ColumnKind(0), ckInteger);
  table.NextRow();
  EXPECT_EQ(table.ColumnKind(0), ckInteger);
  EXPECT_EQ(table.ColumnText(0), "0");
  table.NextRow();
  EXPECT_EQ(table.ColumnText(0), "2");

  // NULL in the first row: code 5; later values are kept as SQLite's text.
  table = db.RunQuery("SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT 7;");
  // A NULL first row reports kind 0, and the rows after it report ckNone with SQLite's own text of
  // the value.
  EXPECT_EQ(table.ColumnKind(0), 0);
  table.NextRow();
  EXPECT_EQ(table.ColumnKind(0), ckNone);
  EXPECT_EQ(table.ColumnText(0), "x");
  table.NextRow();
  EXPECT_EQ(table.ColumnText(0), "7");
}

TEST(SQLiteTable, RowsInOrderWithACurrentRow) {
  TTempDir dir;
  const std::string path = dir.File("test.db");
  ExecSql(path,
          "CREATE TABLE item (id INTEGER, name TEXT);"
          "INSERT INTO item VALUES (3, 'c'), (1, 'a'), (2, 'b');");
  // The table is held in an optional so that it can be assigned inside the block and still used
  // after the database object goes out of scope.
  std::optional<TSQLiteTable> kept;
  {
    TSQLiteDatabase db(path);
    kept = db.RunQuery("SELECT id, name FROM item ORDER BY id;");
  }
  TSQLiteTable& table = *kept;  // values outlive the connection
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.ColumnCount(), 2);
  std::vector<std::string> seen;
  // Each of the three NextRow calls returns true, including the one that moves past the last row.
  // Only a call made when the table is already at the end returns false.
  while (!table.AtEnd()) {
    seen.push_back(table.ColumnText(0) + table.ColumnText(1));
    EXPECT_TRUE(table.NextRow());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1a", "2b", "3c"}));
  EXPECT_FALSE(table.NextRow());
  EXPECT_TRUE(table.AtEnd());
  EXPECT_EQ(table.RowCount(), 3);
  // Once the table is at the end, reading a value throws. RowCount and ColumnIndex keep working.
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnText(0); }), "Table is at End of File");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnKind(0); }), "Table is at End of File");
  EXPECT_EQ(table.ColumnIndex("name"), 1);  // column information stays
}

TEST(SQLiteTable, EmptyResultIsAtEndWithoutColumns) {
  TTempDir dir;
  const std::string path = dir.File("test.db");
  ExecSql(path, "CREATE TABLE item (id INTEGER, name TEXT);");
  TSQLiteDatabase db(path);
  TSQLiteTable table = db.RunQuery("SELECT id, name FROM item;");
  EXPECT_EQ(table.RowCount(), 0);
  // The query names two columns, yet with no rows the table reports none.
  EXPECT_EQ(table.ColumnCount(), 0);
  EXPECT_TRUE(table.AtEnd());
  EXPECT_FALSE(table.NextRow());
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnText(0); }), "Table is at End of File");
  // Even a column the table has is unknown without rows.
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnIndex("id"); }),
            "Field id Not found. Empty dataset");
  // A default-constructed table fails with the same message as an empty result.
  EXPECT_EQ(FailureOf<ESQLiteException>([] { TSQLiteTable().ColumnIndex("x"); }),
            "Field x Not found. Empty dataset");
}

TEST(SQLiteTable, ColumnIndexFoldsOnlyAToZ) {
  TTempDir dir;
  TSQLiteDatabase db(dir.File("test.db"), TSQLiteDatabase::TOpenMode::Create);
  // Column 1's name is not ASCII. Column 2 repeats column 0's name in a different case, so the
  // lookup must return the first match.
  const TSQLiteTable table =
      db.RunQuery("SELECT 1 AS Name, 2 AS \"\xC3\x89t\xC3\xA9\", 3 AS name, 4 AS extra1;");
  EXPECT_EQ(table.ColumnIndex("Name"), 0);
  EXPECT_EQ(table.ColumnIndex("NAME"), 0);  // the first of two that match
  EXPECT_EQ(table.ColumnIndex("name"), 0);
  EXPECT_EQ(table.ColumnIndex("EXTRA1"), 3);
  EXPECT_EQ(table.ColumnIndex("\xC3\x89T\xC3\xA9"), 1);  // T folds, the accented letters do not
  // These bytes differ from column 1's name only in letters outside A to Z, and those are not
  // folded, so the lookup fails. This message differs from the one for an empty dataset.
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnIndex("\xC3\xA9t\xC3\xA9"); }),
            "Field not found in dataset: \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnIndex("x"); }),
            "Field not found in dataset: x");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnIndex("nam"); }),
            "Field not found in dataset: nam");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { table.ColumnIndex(""); }),
            "Field not found in dataset: ");
}

// 1/3 is cut to 15 significant digits, and 2/3 rounds its last digit up. 0.1 + 0.2 rounds to 0.3.
// 0.0001 stays in positional form, while 0.00001 turns to 1E-5. From 1E15 on, the exponent form is
// used. -0.0 prints without a sign.
TEST(FloatText, FifteenSignificantDigitsAndExponentForm) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123456.789, "123456.789"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-5"},
      {-0.000015, "-1.5E-5"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},  // rounds up to 10^15 first
      {123456789012345678.0, "1.23456789012346E17"},
      {1.5e20, "1.5E20"},
      {-1e100, "-1E100"},
      {1e-300, "1E-300"},
  };
  // The value is streamed into the message so that a failure shows which case broke.
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatText(value), text) << value;
}

// Restores the C locale's number format when the test ends.
struct TNumericLocale {
  // Without this reset, a decimal comma chosen by the test would reach every later test in the
  // same process.
  ~TNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

TEST(FloatText, UsesTheDecimalSeparatorOfTheLocale) {
  TNumericLocale restore;
  bool found = false;
  // The names are tried in turn until one is installed and really uses a decimal comma. setlocale
  // returns nullptr for a name that is not available.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                           "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr &&
        std::string(std::localeconv()->decimal_point) == ",") {
      found = true;
      break;
    }
  }
  // The test is reported as skipped, not failed, on machines without such a locale.
  if (!found) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  EXPECT_EQ(FloatText(2.5), "2,5");
  EXPECT_EQ(FloatText(-0.0001), "-0,0001");
  EXPECT_EQ(FloatText(1.5e20), "1,5E20");
  // A value with no fractional part shows no separator at all.
  EXPECT_EQ(FloatText(1234.0), "1234");
}

}  // namespace
