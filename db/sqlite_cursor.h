#pragma once

#include <span>
#include <string>
#include <vector>

#include "db/bound_value.h"
#include "db/row_reader.h"
#include "db/sqlite_table.h"
#include "db/statement_handle.h"

struct sqlite3;

// The rows of one query, stepped from the database as they are read: only
// the current row is in memory, so a table of any size is read in constant
// space. Reads as a TSQLiteTable of the same query would, value for value:
// column names and kinds are fixed by the first row, and a result without
// rows has no column information.
//
// The first row is stepped when the cursor opens, so a query that cannot
// start (a lock, a missing table) fails there. While the cursor has rows
// left, its statement holds the connection's read transaction open, so the
// rows come from one state of the file. Made by TSQLiteDatabase::OpenCursor;
// the connection must outlive it.
class TSQLiteCursor : public TRowReader {
 public:
  // Texts among `values` are bound without a copy: they must outlive the cursor.
  TSQLiteCursor(sqlite3* db, std::string sql, std::span<const TBoundValue> values);
  TSQLiteCursor(TSQLiteCursor&&) noexcept = default;
  TSQLiteCursor& operator=(TSQLiteCursor&&) noexcept = default;
  ~TSQLiteCursor() override;

  // Counted by the database the first time it is asked for, in the same
  // read transaction as the rows.
  int RowCount() const override;
  bool AtEnd() const override { return atEnd_; }
  bool NextRow() override;
  int ColumnIndex(const std::string& name) const override;
  std::string ColumnText(int column) const override;
  void ReadText(int column, std::string& text) const override;

  const std::vector<std::string>& ColumnNames() const { return columnNames_; }
  const std::vector<TColumnKind>& ColumnKinds() const { return columnKinds_; }
  // The current row's value; throws when AtEnd().
  TSQLiteTable::TValue Value(int column) const;

 private:
  void Step();
  void RequireColumn(int column) const;

  sqlite3* db_;
  std::string sql_;
  TStatement statement_;
  std::vector<std::string> columnNames_;
  std::vector<TColumnKind> columnKinds_;
  bool atEnd_ = false;
  int rowsRead_ = 0;  // rows stepped so far, the current one included
  mutable int rowCount_ = -1;
};
