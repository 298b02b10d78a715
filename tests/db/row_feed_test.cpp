// Rows inserted by one statement: each row goes in as if the plain insert
// ran for it alone, and a row that fails stops the statement there with the
// rows before it stored and the transaction open.

#include "db/row_feed.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"

namespace {

const std::string kFeedInsert = "INSERT INTO t (n, text) VALUES (?, ?);";

std::unique_ptr<TSQLiteDatabase> FeedTarget() {
  std::unique_ptr<TSQLiteDatabase> target = TSQLiteDatabase::InMemory();
  target->RunStatement("CREATE TABLE t (n INTEGER UNIQUE, text);");
  return target;
}

std::string FeedQuery(TSQLiteDatabase& target, const std::string& sql) {
  return target.RunQuery(sql).ColumnText(0);
}

// Rows (n, text) for n in `numbers`, and the spans InsertRows reads.
struct TFeedRows {
  explicit TFeedRows(const std::vector<int>& numbers) {
    for (const int n : numbers) {
      values.push_back({TBoundValue::Integer(n), TBoundValue::Text("row " + std::to_string(n))});
    }
    for (const std::vector<TBoundValue>& row : values) rows.push_back(row);
  }
  std::vector<std::vector<TBoundValue>> values;
  std::vector<TRowFeed::TRow> rows;
};

}  // namespace

TEST(RowFeed, InsertFormOfPlainInsertsOnly) {
  const struct {
    const char* sql;
    const char* form;
  } cases[] = {
      {"INSERT INTO t (a, b) VALUES (?, ?);",
       "INSERT OR FAIL INTO t (a, b) SELECT v1, v2 FROM tracport_rows;"},
      {"INSERT INTO t (a) VALUES (?)", "INSERT OR FAIL INTO t (a) SELECT v1 FROM tracport_rows;"},
      // Anything but placeholders, or another kind of insert, runs row by row.
      {"INSERT INTO t (a, b) VALUES (?, 1);", ""},
      {"INSERT INTO t (a, b) VALUES (?, '');", ""},
      {"INSERT OR IGNORE INTO t (a) VALUES (?);", ""},
      {"INSERT INTO t (a) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM t);", ""},
      {"DELETE FROM t WHERE a = ?;", ""},
      {"INSERT INTO t (a) VALUES (?), (?);", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FeedInsertForm(c.sql), c.form) << c.sql;

  std::string placeholders = "?";
  for (std::size_t n = 1; n < TRowFeed::kMaxColumns; ++n) placeholders += ", ?";
  EXPECT_FALSE(FeedInsertForm("INSERT INTO t VALUES (" + placeholders + ");").empty());
  EXPECT_EQ(FeedInsertForm("INSERT INTO t VALUES (" + placeholders + ", ?);"), "");
}

// The table of a plain insert, in one spelling; none for a name that could
// be spelt another way, or for any other statement.
TEST(RowFeed, InsertedTableOfPlainInsertsOnly) {
  const struct {
    const char* sql;
    const char* table;
  } cases[] = {
      {"INSERT INTO ticket_custom (ticket, name) VALUES (?, ?);", "ticket_custom"},
      {"INSERT INTO Ticket(id) VALUES (?);", "ticket"},
      {"INSERT INTO t VALUES (?);", "t"},
      {"INSERT INTO \"t\" (a) VALUES (?);", ""},
      {"INSERT INTO main.t (a) VALUES (?);", ""},
      {"INSERT INTO [t] (a) VALUES (?);", ""},
      {"INSERT OR IGNORE INTO t (a) VALUES (?);", ""},
      {"DELETE FROM t WHERE a = ?;", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InsertedTable(c.sql), c.table) << c.sql;
}

// Texts arrive byte for byte (a zero byte and 8-bit bytes too), numbers as
// numbers, and a row with fewer values than placeholders reads NULL; no
// table of the feed is left in the file's schema.
TEST(RowFeed, RowsGoInAsTheirValuesAre) {
  std::unique_ptr<TSQLiteDatabase> target = FeedTarget();
  const std::string odd("a\0b\xe9", 4);
  const std::vector<TBoundValue> first{TBoundValue::Integer(1), TBoundValue::Borrowed(odd)};
  const std::vector<TBoundValue> second{TBoundValue::Integer(2)};
  const std::vector<TRowFeed::TRow> rows{first, second};
  target->OpenTransaction();
  EXPECT_EQ(target->InsertRows(kFeedInsert, rows), 2U);
  target->CommitTransaction();
  EXPECT_EQ(FeedQuery(*target,
                      "SELECT group_concat(typeof(n) || ':' || typeof(text)) FROM "
                      "(SELECT * FROM t ORDER BY n);"),
            "integer:text,integer:null");
  EXPECT_EQ(FeedQuery(*target, "SELECT hex(text) FROM t WHERE n = 1;"), "610062E9");
  EXPECT_EQ(FeedQuery(*target, "SELECT count(*) FROM sqlite_master;"), "2");  // t and its index
}

// A refused row: the rows before it are in, it is not, nor the ones after;
// the transaction stays open, and the row alone fails as it does in a
// plain insert. Stopped at its first row, nothing went in.
TEST(RowFeed, RefusedRowStopsTheInsertThere) {
  for (const int refused : {1, 3, 5}) {
    SCOPED_TRACE("refused row " + std::to_string(refused));
    std::unique_ptr<TSQLiteDatabase> target = FeedTarget();
    target->RunStatement("INSERT INTO t VALUES (" + std::to_string(refused) + ", 'before');");
    const TFeedRows feed({1, 2, 3, 4, 5});
    target->OpenTransaction();
    EXPECT_EQ(target->InsertRows(kFeedInsert, feed.rows), static_cast<std::size_t>(refused - 1));
    EXPECT_TRUE(target->InTransaction());
    EXPECT_EQ(FeedQuery(*target, "SELECT count(*) FROM t;"), std::to_string(refused));
    try {
      target->RunStatement(kFeedInsert, feed.values[static_cast<std::size_t>(refused - 1)]);
      ADD_FAILURE() << "the refused row went in alone";
    } catch (const ESQLiteException& failure) {
      EXPECT_EQ(failure.ExtendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
    target->CommitTransaction();
    EXPECT_EQ(FeedQuery(*target, "SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY rowid);"),
              refused == 1   ? "1"
              : refused == 3 ? "3,1,2"
                             : "5,1,2,3,4");
  }
}

// A failure that ends the transaction (here: the file cannot grow) throws
// as the plain insert would, naming it.
TEST(RowFeed, FailureThatEndsTheTransactionThrowsForThePlainInsert) {
  std::unique_ptr<TSQLiteDatabase> target = FeedTarget();
  target->RunQuery("PRAGMA max_page_count = 3;");
  const std::string large(20000, 'x');
  std::vector<std::vector<TBoundValue>> values;
  for (int n = 1; n <= 10; ++n)
    values.push_back({TBoundValue::Integer(n), TBoundValue::Borrowed(large)});
  const std::vector<TRowFeed::TRow> rows(values.begin(), values.end());
  target->OpenTransaction();
  std::optional<ESQLiteException> failure;
  try {
    target->InsertRows(kFeedInsert, rows);
  } catch (const ESQLiteException& raised) {
    failure = raised;
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(std::string(failure->what()).rfind("Error executing SQL statement \"" + kFeedInsert, 0),
            0U)
      << failure->what();
  EXPECT_EQ(failure->ResultCode(), SQLITE_FULL);
  EXPECT_TRUE(failure->EndedTransaction());
  target->RollbackTransaction();
  EXPECT_EQ(FeedQuery(*target, "SELECT count(*) FROM t;"), "0");
}

// A file with a table of the feed's name (letter case aside): that table is
// never read nor written, the rows go in one by one, and a refused row
// still stops them there.
TEST(RowFeed, TableOfTheFeedsNameInTheFileIsLeftAlone) {
  std::unique_ptr<TSQLiteDatabase> target = FeedTarget();
  target->RunStatement("CREATE TABLE Tracport_Rows (v1, v2);");
  target->RunStatement("INSERT INTO Tracport_Rows VALUES (99, 'planted');");
  target->RunStatement("INSERT INTO t VALUES (3, 'before');");
  const TFeedRows feed({1, 2, 3, 4});
  target->OpenTransaction();
  EXPECT_EQ(target->InsertRows(kFeedInsert, feed.rows), 2U);
  target->CommitTransaction();
  EXPECT_EQ(FeedQuery(*target, "SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY rowid);"),
            "3,1,2");
  EXPECT_EQ(FeedQuery(*target, "SELECT group_concat(v1) FROM Tracport_Rows;"), "99");
}
