#include "db/sqlite_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "db/sqlite_exception.h"
#include "tests/support/test_support.h"

namespace {

// A second connection to the same file, as another program would hold it.
class TOtherConnection {
 public:
  explicit TOtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &handle_); }
  ~TOtherConnection() { sqlite3_close(handle_); }
  TOtherConnection(const TOtherConnection&) = delete;
  TOtherConnection& operator=(const TOtherConnection&) = delete;

  int Exec(const std::string& sql) {
    return sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* handle_ = nullptr;
};

class SQLiteDatabase : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("test.db");
    ExecSql(path_, "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);");
  }
  int ItemCount() { return std::stoi(QueryRows(path_, "SELECT count(*) FROM item;")[0][0]); }
  // How a failure on the test's database names it.
  std::string OnFile() const { return ", file \"" + path_ + "\""; }

  TTempDir dir_;
  std::string path_;
};

// Only the mode that says so makes a missing file; the others fail to open
// it and leave nothing behind.
TEST_F(SQLiteDatabase, OnlyCreateMakesAMissingFile) {
  using TOpenMode = TSQLiteDatabase::TOpenMode;
  for (const TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
    const std::string missing = dir_.File("missing.db");
    EXPECT_EQ(FailureOf<ESQLiteException>([&] { TSQLiteDatabase db(missing, mode); }),
              "Failed to open database \"" + missing +
                  "\" : unable to open database file (No such file or directory)");
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
  const std::string path = dir_.File("new.db");
  { TSQLiteDatabase db(path, TOpenMode::Create); }
  EXPECT_TRUE(std::filesystem::exists(path));
}

// SQLite's words alone do not tell why; the system's follow them.
TEST_F(SQLiteDatabase, PathThatCannotBeOpenedFails) {
  const std::pair<std::string, const char*> cases[] = {
      {dir_.path(), " (Is a directory)"},
      {dir_.File("missing/trac.db"), " (No such file or directory)"},
  };
  for (const auto& [path, cause] : cases) {
    EXPECT_EQ(FailureOf<ESQLiteException>([&] { TSQLiteDatabase db(path); }),
              "Failed to open database \"" + path + "\" : unable to open database file" + cause);
  }
}

// Read-only: a missing file fails to open and is not created; a write fails.
TEST_F(SQLiteDatabase, ReadOnlyNeverCreatesOrWrites) {
  using TOpenMode = TSQLiteDatabase::TOpenMode;
  const std::string missing = dir_.File("missing.db");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { TSQLiteDatabase db(missing, TOpenMode::ReadOnly); }),
            "Failed to open database \"" + missing +
                "\" : unable to open database file (No such file or directory)");
  EXPECT_FALSE(std::filesystem::exists(missing));

  TSQLiteDatabase db(path_, TOpenMode::ReadOnly);
  EXPECT_TRUE(db.HasTable("item"));
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.RunStatement("DELETE FROM item;"); }),
            "Error executing SQL statement \"DELETE FROM item;\" : attempt to write a readonly "
            "database, file \"" +
                path_ + "\"");
}

// The copy in memory holds what the file held, for any page size, and
// nothing written to it reaches the file.
TEST_F(SQLiteDatabase, InMemoryCopyStartsAsTheFileAndStaysApart) {
  for (const char* pageSize : {"512", "1024", "4096", "65536"}) {
    const std::string path = dir_.File(std::string("pages-") + pageSize + ".db");
    ExecSql(path, std::string("PRAGMA page_size = ") + pageSize +
                      "; CREATE TABLE item (name TEXT); INSERT INTO item VALUES ('one'), ('two');");
    const std::string before = ReadFile(path);

    std::unique_ptr<TSQLiteDatabase> copy = TSQLiteDatabase::InMemoryCopyOf(path);
    EXPECT_EQ(copy->RunQuery("SELECT count(*) FROM item;").ColumnText(0), "2") << pageSize;
    copy->OpenTransaction();
    copy->RunStatement("DELETE FROM item;");
    copy->RunStatement("CREATE TABLE more (a);");
    copy->CommitTransaction();
    EXPECT_EQ(copy->RunQuery("SELECT count(*) FROM item;").ColumnText(0), "0");
    EXPECT_EQ(ReadFile(path), before) << pageSize;
  }
}

// The copy does not wait for a lock held elsewhere: it fails at once.
TEST_F(SQLiteDatabase, InMemoryCopyOfALockedFileFails) {
  TOtherConnection other(path_);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  const std::string message =
      FailureOf<ESQLiteException>([&] { TSQLiteDatabase::InMemoryCopyOf(path_); });
  EXPECT_NE(message.find("database is locked"), std::string::npos) << message;
}

// A file left with a hot journal by a killed writer: the copy is the state
// before the unfinished transaction, as SQLite's own rollback gives it, for
// page sizes whose journal records fill sectors differently; the file and
// the journal stay byte for byte as they were, and the copy says it rolled
// back. Without a journal it says it did not.
TEST_F(SQLiteDatabase, InMemoryCopyRollsBackAHotJournalInMemoryOnly) {
  const char* const kUnfinished =
      "DELETE FROM item WHERE id = 2; UPDATE item SET name = 'changed'; "
      "CREATE TABLE pad (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
      "WHERE i < 3000) INSERT INTO pad SELECT zeroblob(700) FROM n;";
  for (const char* pageSize : {"1024", "4096", "65536"}) {
    SCOPED_TRACE(pageSize);
    const std::string path = dir_.File(std::string("hot-") + pageSize + ".db");
    const std::string journal = path + "-journal";
    ExecSql(path, std::string("PRAGMA page_size = ") + pageSize +
                      "; CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
                      "INSERT INTO item VALUES (1, 'one'), (2, 'two'), (3, 'three');");
    bool rolledBack = true;
    TSQLiteDatabase::InMemoryCopyOf(path, &rolledBack);
    EXPECT_FALSE(rolledBack);

    LeaveHotJournal(path, kUnfinished);
    const std::string fileBefore = ReadFile(path);
    const std::string journalBefore = ReadFile(journal);

    std::unique_ptr<TSQLiteDatabase> copy = TSQLiteDatabase::InMemoryCopyOf(path, &rolledBack);
    EXPECT_TRUE(rolledBack);
    const auto rowsOf = [](TSQLiteDatabase& db) {
      std::string rows;
      for (TSQLiteTable table = db.RunQuery("SELECT id, name FROM item ORDER BY id;");
           !table.AtEnd(); table.NextRow()) {
        rows += table.ColumnText(0) + "=" + table.ColumnText(1) + ";";
      }
      return rows + (db.HasTable("pad") ? "pad" : "");
    };
    EXPECT_EQ(rowsOf(*copy), "1=one;2=two;3=three;");
    EXPECT_EQ(copy->RunQuery("PRAGMA integrity_check;").ColumnText(0), "ok");
    copy->RunStatement("INSERT INTO item VALUES (4, 'four');");
    EXPECT_EQ(ReadFile(path), fileBefore);
    EXPECT_EQ(ReadFile(journal), journalBefore);

    // SQLite's own rollback, by a writer, agrees.
    TSQLiteDatabase writer(path);
    EXPECT_EQ(rowsOf(writer), "1=one;2=two;3=three;");
  }
}

// SQLite opens lazily; the PRAGMAs run on opening are the first to read the
// file, and their failure fails the opening.
TEST_F(SQLiteDatabase, FileThatIsNoDatabaseFailsTheOpening) {
  const std::string path = dir_.File("devel.db");
  WriteFile(path, std::string(4096, 'x'));
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { TSQLiteDatabase db(path); }),
            "Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : file is not a database, file \"" +
                path + "\"");
}

TEST_F(SQLiteDatabase, StatementFailureMessages) {
  TSQLiteDatabase db(path_);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT * FROM x;", "Error executing SQL \"SELECT * FROM x;\" : no such table: x"},
      {"DELETE FROM item WHERE nosuch = 1;",
       "Error executing SQL \"DELETE FROM item WHERE nosuch = 1;\" : no such column: nosuch"},
      {"SELEKT 1;", "Error executing SQL \"SELEKT 1;\" : near \"SELEKT\": syntax error"},
      {"", "Could not prepare SQL statement \"\" : No message"},
      {"  -- only a comment",
       "Could not prepare SQL statement \"  -- only a comment\" : No message"},
      {"SELECT 1;", "Error executing SQL statement \"SELECT 1;\" : another row available"},
      {"INSERT INTO item VALUES (1, 'a'), (1, 'b');",
       "Error executing SQL statement \"INSERT INTO item VALUES (1, 'a'), (1, 'b');\" : "
       "UNIQUE constraint failed: item.id"},
  };
  for (const auto& [sql, message] : cases) {
    EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.RunStatement(sql); }), message) << sql;
  }
  // RunQuery prepares the same way.
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.RunQuery("SELECT * FROM x;"); }),
            "Error executing SQL \"SELECT * FROM x;\" : no such table: x");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.RunQuery(""); }),
            "Could not prepare SQL statement \"\" : No message");
  // A failing step of a query.
  EXPECT_EQ(
      FailureOf<ESQLiteException>([&] { db.RunQuery("SELECT abs(-9223372036854775807 - 1);"); }),
      "Could not retrieve data \"SELECT abs(-9223372036854775807 - 1);\" : integer overflow");
}

// A failure keeps what SQLite said of it: its primary and extended codes,
// the system's error for a file that cannot be opened, and whether SQLite
// rolled back the whole transaction. The layer's own refusals carry none.
TEST_F(SQLiteDatabase, FailuresKeepSQLitesCodes) {
  struct TCase {
    const char* what;
    std::function<void()> action;
    int primary, extended, systemError;
    bool endedTransaction;
  };
  const std::string missingFolder = dir_.File("missing/trac.db");
  TSQLiteDatabase db(path_);
  TSQLiteDatabase full(dir_.File("full.db"), TSQLiteDatabase::TOpenMode::Create);
  full.RunStatement("CREATE TABLE item (text);");
  full.RunQuery("PRAGMA max_page_count = 3;");
  const TCase cases[] = {
      {"unique", [&] { db.RunStatement("INSERT INTO item VALUES (1, 'a'), (1, 'b');"); },
       SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_PRIMARYKEY, 0, false},
      {"syntax", [&] { db.RunStatement("SELEKT 1;"); }, SQLITE_ERROR, SQLITE_ERROR, 0, false},
      {"missing folder", [&] { TSQLiteDatabase missing(missingFolder); }, SQLITE_CANTOPEN,
       SQLITE_CANTOPEN, ENOENT, false},
      {"full inside a transaction",
       [&] {
         full.OpenTransaction();
         full.RunStatement("INSERT INTO item VALUES (hex(zeroblob(100000)));");
       },
       SQLITE_FULL, SQLITE_FULL, 0, true},
      {"layer's own rule", [&] { db.RunQuery("SELECT 1 AS a;").ColumnIndex("b"); }, 0, 0, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<ESQLiteException> failure = ExceptionOf<ESQLiteException>(c.action);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->ResultCode(), c.primary);
    EXPECT_EQ(failure->ExtendedResultCode(), c.extended);
    EXPECT_EQ(failure->SystemError(), c.systemError);
    EXPECT_EQ(failure->EndedTransaction(), c.endedTransaction);
  }
}

// An empty statement after a failing one must not report the old message.
TEST_F(SQLiteDatabase, EmptyStatementAfterAFailureStillHasNoMessage) {
  TSQLiteDatabase db(path_);
  EXPECT_NE(FailureOf<ESQLiteException>([&] { db.RunStatement("SELECT * FROM x;"); }), "");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.RunStatement(""); }),
            "Could not prepare SQL statement \"\" : No message");
}

TEST_F(SQLiteDatabase, RunStatementRunsTheFirstStatementOnly) {
  TSQLiteDatabase db(path_);
  db.RunStatement("INSERT INTO item VALUES (1, 'a'); INSERT INTO item VALUES (2, 'b');");
  EXPECT_EQ(QueryRows(path_, "SELECT id, name FROM item;"),
            (std::vector<std::vector<std::string>>{{"1", "a"}}));
  // What follows the first statement is not even looked at.
  db.RunStatement("INSERT INTO item VALUES (3, 'c'); this is no SQL at all");
  EXPECT_EQ(ItemCount(), 2);
}

TEST_F(SQLiteDatabase, BindsTextsAsTheyAre) {
  TSQLiteDatabase db(path_);
  const std::string tricky = "it's \"quoted\"; DROP TABLE item; --";
  db.RunStatement("INSERT INTO item (id, name) VALUES (?, ?);",
                  {TBoundValue::Integer(7), TBoundValue::Text(tricky)});
  db.RunStatement("INSERT INTO item (id, name) VALUES (?, ?);",
                  {TBoundValue::Integer(8), TBoundValue::Text("")});
  EXPECT_EQ(QueryRows(path_, "SELECT id, name, typeof(name) FROM item ORDER BY id;"),
            (std::vector<std::vector<std::string>>{{"7", tricky, "text"}, {"8", "", "text"}}));
}

// The statement is kept for its text and used again: a placeholder that a
// later use leaves without a value is NULL, not what an earlier use bound.
TEST_F(SQLiteDatabase, KeptStatementForgetsEarlierValues) {
  TSQLiteDatabase db(path_);
  const char* const insert = "INSERT INTO item (id, name) VALUES (?, ?);";
  db.RunStatement(insert, {TBoundValue::Integer(1), TBoundValue::Text("a")});
  db.RunStatement(insert, {TBoundValue::Integer(2)});
  EXPECT_EQ(QueryRows(path_, "SELECT quote(id), quote(name) FROM item ORDER BY rowid;"),
            (std::vector<std::vector<std::string>>{{"1", "'a'"}, {"2", "NULL"}}));
}

TEST_F(SQLiteDatabase, MoreValuesThanPlaceholdersFail) {
  TSQLiteDatabase db(path_);
  EXPECT_EQ(
      FailureOf<ESQLiteException>([&] {
        db.RunStatement("INSERT INTO item (id) VALUES (?);",
                        {TBoundValue::Integer(1), TBoundValue::Text("x")});
      }),
      "Error executing SQL \"INSERT INTO item (id) VALUES (?);\" : column index out of range");
  EXPECT_EQ(ItemCount(), 0);
}

TEST_F(SQLiteDatabase, HasTableIgnoresLetterCaseAndViews) {
  ExecSql(path_,
          "CREATE TABLE Ticket_Change (x);"
          "CREATE VIEW only_a_view AS SELECT 1;"
          "CREATE INDEX item_name ON item (name);"
          "CREATE TABLE \"\xC3\x89t\xC3\xA9\" (x);");
  TSQLiteDatabase db(path_);
  EXPECT_TRUE(db.HasTable("item"));
  EXPECT_TRUE(db.HasTable("ITEM"));
  EXPECT_TRUE(db.HasTable("ticket_change"));
  EXPECT_TRUE(db.HasTable("TICKET_CHANGE"));
  EXPECT_FALSE(db.HasTable("only_a_view"));
  EXPECT_FALSE(db.HasTable("item_name"));
  EXPECT_FALSE(db.HasTable("ite"));
  EXPECT_FALSE(db.HasTable(""));
  EXPECT_TRUE(db.HasTable("\xC3\x89t\xC3\xA9"));
  EXPECT_FALSE(db.HasTable("\xC3\xA9t\xC3\xA9"));  // only A to Z fold
}

TEST_F(SQLiteDatabase, TransactionCommits) {
  TSQLiteDatabase db(path_);
  EXPECT_FALSE(db.InTransaction());
  db.OpenTransaction();
  EXPECT_TRUE(db.InTransaction());
  db.RunStatement("INSERT INTO item VALUES (1, 'a');");
  EXPECT_EQ(ItemCount(), 0);  // not visible elsewhere yet
  db.CommitTransaction();
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(ItemCount(), 1);
}

TEST_F(SQLiteDatabase, SecondOpenFailsAndLeavesTheFirstOpen) {
  TSQLiteDatabase db(path_);
  db.OpenTransaction();
  db.RunStatement("INSERT INTO item VALUES (1, 'a');");
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.OpenTransaction(); }), "Transaction already open");
  EXPECT_TRUE(db.InTransaction());
  db.RunStatement("INSERT INTO item VALUES (2, 'b');");
  EXPECT_EQ(ItemCount(), 0);
  db.CommitTransaction();
  EXPECT_EQ(ItemCount(), 2);
}

TEST_F(SQLiteDatabase, FailedBeginLeavesTheFlagClear) {
  TSQLiteDatabase db(path_);
  db.RunStatement("BEGIN;");  // a transaction the flag does not know about
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.OpenTransaction(); }),
            "Error executing SQL statement \"BEGIN TRANSACTION;\" : "
            "cannot start a transaction within a transaction");
  EXPECT_FALSE(db.InTransaction());
  db.RunStatement("COMMIT;");
}

TEST_F(SQLiteDatabase, CommitWithoutTransactionFails) {
  TSQLiteDatabase db(path_);
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.CommitTransaction(); }),
            "Error executing SQL statement \"COMMIT;\" : cannot commit - no transaction is active");
  EXPECT_FALSE(db.InTransaction());
}

TEST_F(SQLiteDatabase, ClosingRollsBackAnOpenTransaction) {
  {
    TSQLiteDatabase db(path_);
    db.OpenTransaction();
    db.RunStatement("INSERT INTO item VALUES (1, 'a');");
  }
  EXPECT_EQ(ItemCount(), 0);
  // And the file is free again for the next writer.
  TSQLiteDatabase db(path_);
  db.RunStatement("INSERT INTO item VALUES (2, 'b');");
  EXPECT_EQ(ItemCount(), 1);
}

// A deferred foreign key is checked at COMMIT: the commit fails, the
// transaction stays open and flagged, and closing rolls it back.
TEST_F(SQLiteDatabase, FailedCommitKeepsTheFlagAndClosingRollsBack) {
  ExecSql(path_,
          "CREATE TABLE child (id INTEGER PRIMARY KEY, item_id INTEGER "
          "REFERENCES item (id) DEFERRABLE INITIALLY DEFERRED);");
  {
    TSQLiteDatabase db(path_);
    db.RunStatement("PRAGMA foreign_keys = ON;");
    db.OpenTransaction();
    db.RunStatement("INSERT INTO item VALUES (1, 'kept back too');");
    db.RunStatement("INSERT INTO child VALUES (1, 99);");
    EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.CommitTransaction(); }),
              "Error executing SQL statement \"COMMIT;\" : FOREIGN KEY constraint failed");
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.OpenTransaction(); }),
              "Transaction already open");
  }
  EXPECT_EQ(ItemCount(), 0);
  EXPECT_EQ(QueryRows(path_, "SELECT count(*) FROM child;")[0][0], "0");
}

// Locks of other connections are not waited for.
TEST_F(SQLiteDatabase, ExclusiveLockElsewhereFailsAQueryAtOnce) {
  ExecSql(path_, "INSERT INTO item VALUES (1, 'a');");
  TSQLiteDatabase db(path_);
  db.RunQuery("SELECT * FROM item;");  // the schema is known from here on
  TOtherConnection other(path_);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.RunQuery("SELECT * FROM item;"); }),
            "Could not prepare SQL statement \"SELECT * FROM item;\" : SQLite is Busy" + OnFile());
  EXPECT_EQ(
      FailureOf<ESQLiteException>([&] { db.RunStatement("INSERT INTO item VALUES (2, 'b');"); }),
      "Error executing SQL statement \"INSERT INTO item VALUES (2, 'b');\" : "
      "database is locked" +
          OnFile());
  other.Exec("ROLLBACK;");
  EXPECT_EQ(db.RunQuery("SELECT * FROM item;").RowCount(), 1);
}

// Opening reads the schema (for its PRAGMAs), so a file locked at that
// moment fails the opening already, at preparation.
TEST_F(SQLiteDatabase, ExclusiveLockElsewhereFailsTheOpening) {
  TOtherConnection other(path_);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { TSQLiteDatabase db(path_); }),
            "Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : database is locked" + OnFile());
  other.Exec("ROLLBACK;");
  EXPECT_NO_THROW(TSQLiteDatabase db(path_));
}

// Once the schema is known, a lock fails the first step instead.
TEST_F(SQLiteDatabase, ExclusiveLockElsewhereFailsHasTableAtItsStep) {
  TSQLiteDatabase db(path_);
  TOtherConnection other(path_);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.HasTable("item"); }),
            "Could not prepare SQL statement "
            "\"SELECT name FROM sqlite_master WHERE type = 'table';\" : SQLite is Busy" +
                OnFile());
}

// A writer elsewhere (reserved lock) lets queries through but not writes.
TEST_F(SQLiteDatabase, WriteLockElsewhereFailsAWriteAtOnce) {
  TSQLiteDatabase db(path_);
  TOtherConnection other(path_);
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO item VALUES (5, 'other');"), SQLITE_OK);
  EXPECT_EQ(db.RunQuery("SELECT * FROM item;").RowCount(), 0);
  db.OpenTransaction();
  EXPECT_EQ(
      FailureOf<ESQLiteException>([&] { db.RunStatement("INSERT INTO item VALUES (1, 'a');"); }),
      "Error executing SQL statement \"INSERT INTO item VALUES (1, 'a');\" : "
      "database is locked" +
          OnFile());
  other.Exec("COMMIT;");
}

}  // namespace
