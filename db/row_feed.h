#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "db/bound_value.h"

struct sqlite3;

// Rows held in memory, read by SQLite as the table "tracport_rows" of a
// connection (a virtual table that exists only on it: nothing is stored in
// the file). Its columns are v1, v2, ... up to kMaxColumns; a row with fewer
// values reads NULL in the rest. Texts are handed over without a copy.
//
// An insert that selects from it runs one statement for many rows, which
// spares SQLite preparing a run of the statement, opening its cursors and
// closing them again, for every row.
class TRowFeed {
 public:
  static constexpr std::size_t kMaxColumns = 32;
  using TRow = std::span<const TBoundValue>;

  // Makes the table known to `db`; the feed must outlive the connection's
  // statements that read it. Returns SQLite's result code.
  int Register(sqlite3* db);

  // The rows the next statement reads; they must live until it is done.
  void Feed(std::span<const TRow> rows) {
    rows_ = rows;
    position_ = 0;
  }
  // The row the statement was reading when it stopped: after a failure,
  // the row that failed, so every row before it went in.
  std::size_t Position() const { return position_; }

  // Internal, for the table's cursor.
  std::span<const TRow> Rows() const { return rows_; }
  void ReachedRow(std::size_t position) { position_ = position; }

 private:
  std::span<const TRow> rows_;
  std::size_t position_ = 0;
};

// The statement that inserts every row of "tracport_rows" the way `sql`
// inserts its placeholders' values ("INSERT INTO t (a, b) VALUES (?, ?);"),
// each row as if `sql` ran alone for it: a constraint that fails stops it
// at that row and keeps the rows before (OR FAIL, which for one row is
// what a plain insert does). Empty when `sql` is not a plain insert of
// placeholders alone, or has more than kMaxColumns of them.
std::string FeedInsertForm(std::string_view sql);

// The table a plain insert of placeholders (FeedInsertForm) inserts into, in
// lower case; empty for any other statement, or a name that is quoted or
// names a schema, whose spellings could differ.
std::string InsertedTable(std::string_view sql);
