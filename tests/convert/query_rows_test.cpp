#include "convert/query_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"
#include "tests/support/test_support.h"

namespace {

// The raw bytes of a source row are out of a stage's reach.
template <typename T>
concept ReachesRawBytes = requires(T& rows) {
  rows.ColumnText(0);
};
static_assert(!ReachesRawBytes<TSourceRows>);
static_assert(!std::is_constructible_v<TSourceRows, TSQLiteTable>);

// name, note (NULL in the second row), count; the note of the first row is
// Windows-1252, the name of the second UTF-8 already.
const char* const kSampleQuery = "SELECT * FROM sample ORDER BY rowid;";

std::unique_ptr<TSQLiteDatabase> SampleDatabase() {
  std::unique_ptr<TSQLiteDatabase> db = TSQLiteDatabase::InMemory();
  db->RunStatement("CREATE TABLE sample (name TEXT, note TEXT, count INTEGER);");
  db->RunStatement(
      "INSERT INTO sample VALUES (CAST(X'636166E9' AS TEXT), "
      "CAST(X'6E61EF7665' AS TEXT), 42);");
  db->RunStatement("INSERT INTO sample VALUES (CAST(X'636166C3A9' AS TEXT), NULL, 7);");
  return db;
}

TSQLiteTable Sample() { return SampleDatabase()->RunQuery(kSampleQuery); }

TEST(SourceRows, ValuesComeDecodedAndEachChangedValueCountsOnce) {
  const TTextDecoder decoder;
  int legacyTexts = 0;
  const std::unique_ptr<TSQLiteDatabase> db = SampleDatabase();
  TSourceRows rows(db->OpenCursor(kSampleQuery), decoder, legacyTexts);
  const TColumn name = rows.Column("NAME");
  const TColumn note = rows.Column("note");
  const TColumn count = rows.Column("count");

  EXPECT_EQ(rows.Text(name), "caf\xC3\xA9");
  EXPECT_EQ(rows.Text(name), "caf\xC3\xA9");  // read twice, decoded and counted once
  EXPECT_EQ(rows.Text(note), "na\xC3\xAFve");
  EXPECT_EQ(rows.Text(count), "42");
  EXPECT_EQ(legacyTexts, 2);

  ASSERT_TRUE(rows.NextRow());
  EXPECT_EQ(rows.Text(name), "caf\xC3\xA9");
  EXPECT_EQ(rows.Text(note), "");
  EXPECT_EQ(rows.Text(count), "7");
  EXPECT_EQ(legacyTexts, 2);

  rows.NextRow();
  EXPECT_TRUE(rows.AtEnd());
  EXPECT_THROW(rows.Text(name), ESQLiteException);
}

// A value handed over (returned, or into a string of the caller's) comes
// decoded and counted like any other; reading it again in the same row is
// a fault, and the next row reads as usual, whatever the string held.
TEST(SourceRows, TakenValueIsHandedOverOncePerRow) {
  for (const bool into : {false, true}) {
    SCOPED_TRACE(into ? "into a string" : "returned");
    const TTextDecoder decoder;
    int legacyTexts = 0;
    const std::unique_ptr<TSQLiteDatabase> db = SampleDatabase();
    TSourceRows rows(db->OpenCursor(kSampleQuery), decoder, legacyTexts);
    const TColumn note = rows.Column("note");
    std::string text = "held before";
    const auto take = [&] {
      if (!into) return rows.TakeText(note);
      rows.TakeText(note, text);
      return text;
    };

    EXPECT_EQ(take(), "na\xC3\xAFve");
    EXPECT_EQ(legacyTexts, 1);
    EXPECT_THROW(rows.Text(note), std::logic_error);
    EXPECT_THROW(take(), std::logic_error);

    ASSERT_TRUE(rows.NextRow());
    EXPECT_EQ(take(), "");
  }
}

TEST(TargetRows, ValuesComeAsStored) {
  TTargetRows rows(Sample());
  EXPECT_EQ(rows.Text(rows.Column("name")), "caf\xE9");
}

// A column is looked up when first read, so the values before it are read
// first; LookUpColumns looks them all up at once, and not at all without rows.
TEST(SourceRows, MissingColumnFailsWhenFirstReadOrLookedUp) {
  const TTextDecoder decoder;
  int legacyTexts = 0;
  const std::unique_ptr<TSQLiteDatabase> db = SampleDatabase();
  TSourceRows rows(db->OpenCursor(kSampleQuery), decoder, legacyTexts);
  const TColumn name = rows.Column("name");
  const TColumn missing = rows.Column("color");
  EXPECT_EQ(rows.Text(name), "caf\xC3\xA9");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { rows.Text(missing); }),
            "Field not found in dataset: color");

  TSourceRows ahead(db->OpenCursor(kSampleQuery), decoder, legacyTexts);
  ahead.Column("name");
  ahead.Column("color");
  EXPECT_THROW(ahead.LookUpColumns(), ESQLiteException);

  TSourceRows empty(db->OpenCursor("SELECT * FROM sample WHERE 0;"), decoder, legacyTexts);
  empty.Column("color");
  EXPECT_NO_THROW(empty.LookUpColumns());
  EXPECT_EQ(legacyTexts, 1);
}

}  // namespace
