#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/bound_value.h"
#include "db/row_feed.h"
#include "db/sqlite_blob.h"
#include "db/sqlite_cursor.h"
#include "db/sqlite_table.h"
#include "db/sqlite_text_column.h"
#include "db/statement_handle.h"

struct sqlite3;
struct sqlite3_stmt;

// One open SQLite connection to one file, with a transaction flag.
// Only TOpenMode::Create makes a missing file; the other modes fail to open
// it, so a mistyped path never leaves an empty database behind. Opening
// read-only never changes the file. Destroying the connection rolls back an open transaction and
// closes it; it never throws.
// RunStatement keeps each statement it prepared and reuses it for the same
// text, reset and bound anew, until the connection closes.
// Not copyable; used from one thread.
class TSQLiteDatabase {
 public:
  enum class TOpenMode { ReadWrite, ReadOnly, Create };

  explicit TSQLiteDatabase(const std::string& path, TOpenMode mode = TOpenMode::ReadWrite);
  // A database in memory that starts as a copy of the file at `path`, taken
  // with SQLite's backup API through a read-only connection that is closed
  // again. Changes to the copy never reach the file.
  //
  // A file with a hot journal (left by a writer that was killed) is copied
  // as a writer would find it: with the journal rolled back, in memory only,
  // the file and the journal left as they are; `rolledBackJournal`, when
  // given, tells whether that happened. A failure of the copying itself
  // (memory ran short, the journal could not be rolled back in memory)
  // throws EInMemoryCopyError; one of the file, ESQLiteException.
  static std::unique_ptr<TSQLiteDatabase> InMemoryCopyOf(const std::string& path,
                                                         bool* rolledBackJournal = nullptr);
  // An empty database in memory.
  static std::unique_ptr<TSQLiteDatabase> InMemory();
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Prepares the first statement of `sql`, binds `values` in placeholder
  // order, steps once and requires completion.
  void RunStatement(std::string_view sql, std::span<const TBoundValue> values = {});
  void RunStatement(std::string_view sql, std::initializer_list<TBoundValue> values) {
    RunStatement(sql, std::span(values.begin(), values.size()));
  }
  // Runs the insert `sql` for each of `rows` in turn, inside the
  // transaction open: the rows go in in order until one fails. Returns how
  // many went in; fewer than all when a row failed and SQLite kept the
  // transaction open (the row went in not at all, the ones before it did),
  // so that the caller can run that row alone to learn why. A failure that
  // ends the transaction throws as RunStatement would for `sql`.
  // One statement runs for all rows (TRowFeed) where InsertsRows(sql), the
  // connection's feed can be used and the file has no table by its name;
  // otherwise the rows go one by one.
  std::size_t InsertRows(std::string_view sql, std::span<const TRowFeed::TRow> rows);
  // Whether `sql` is an insert whose rows go as one statement.
  static bool InsertsRows(std::string_view sql) { return !FeedInsertForm(sql).empty(); }
  // Runs a query and returns all of its rows.
  TSQLiteTable RunQuery(const std::string& sql, const std::vector<TBoundValue>& values = {});
  // Runs a query whose rows are read one at a time, however many there are.
  // The cursor must be gone before the connection closes.
  TSQLiteCursor OpenCursor(const std::string& sql);
  // Whether a table (not a view) of that name exists, letters A to Z without case.
  bool HasTable(const std::string& name);
  // The value of `column` in the row `rowid` of `table`, to be read piece by
  // piece; it must be a blob or a text. The reader must be gone before the
  // connection closes.
  std::unique_ptr<TSQLiteBlob> OpenBlob(const std::string& table, const std::string& column,
                                        long long rowid);
  // `column` of `table`, read row by row from the stored bytes. The reader
  // must be gone before the connection closes.
  std::unique_ptr<TSQLiteTextColumn> OpenTextColumn(const std::string& table,
                                                    const std::string& column) {
    return std::make_unique<TSQLiteTextColumn>(handle_.get(), table, column, StoresUtf8());
  }
  // Whether the database stores its texts in UTF-8, so that their stored
  // bytes are the bytes of their text.
  bool StoresUtf8();

  // The longest text or blob the connection stores, in bytes.
  std::size_t MaxLength() const;

  void OpenTransaction();
  void CommitTransaction();
  // Ends the transaction without storing it and clears the flag; a
  // transaction that SQLite has already ended (ESQLiteException::
  // EndedTransaction) is only forgotten.
  void RollbackTransaction();
  bool InTransaction() const { return inTransaction_; }

 private:
  // Whether SQLite holds a transaction open, whatever the flag says.
  bool TransactionActive() const;
  struct TInMemory {};
  explicit TSQLiteDatabase(TInMemory);
  struct TThroughVfs {
    const char* name;
  };
  TSQLiteDatabase(const std::string& path, TThroughVfs vfs);
  void Open(const std::string& path, int flags, const char* vfs = nullptr);

  struct Closer {
    void operator()(sqlite3* handle) const;
  };

  sqlite3_stmt* Prepared(std::string_view sql);
  // The statement that inserts the feed's rows as `sql` does, or null.
  sqlite3_stmt* FeedStatement(std::string_view sql);
  std::size_t InsertRowByRow(std::string_view sql, std::span<const TRowFeed::TRow> rows);

  // Before handle_: it outlives the connection that reads it.
  TRowFeed feed_;
  bool feedChecked_ = false;
  bool feedUsable_ = false;
  std::unique_ptr<sqlite3, Closer> handle_;
  // After handle_: finalized before the connection closes.
  // Looked up by the text as given, without making a string of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, TStatement, TextHash, std::equal_to<>> prepared_;
  // The statement used last, by its text as prepared_ keeps it: a run
  // mostly repeats one statement row after row.
  const std::string* lastText_ = nullptr;
  sqlite3_stmt* lastStatement_ = nullptr;
  // InsertRows' statements, by the insert they stand for.
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> feedForms_;
  bool inTransaction_ = false;
};
