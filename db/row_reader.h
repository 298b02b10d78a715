#pragma once

#include <string>

// Rows of a query read one at a time, with a current row: the same reading
// whether the rows are held in memory (TSQLiteTable) or stepped from the
// database as they are read (TSQLiteCursor).
class TRowReader {
 public:
  virtual ~TRowReader() = default;

  virtual int RowCount() const = 0;
  virtual bool AtEnd() const = 0;
  // Moves to the next row; false when already at the end.
  virtual bool NextRow() = 0;
  // First column whose name equals `name`, letters A to Z compared without case.
  virtual int ColumnIndex(const std::string& name) const = 0;
  // The current row's value as text; throws when AtEnd().
  virtual std::string ColumnText(int column) const = 0;
  // The same, into `text`: a reader that goes through many rows keeps one
  // string per column and reuses its room, instead of a new one per value.
  virtual void ReadText(int column, std::string& text) const { text = ColumnText(column); }
};
