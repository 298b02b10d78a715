#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "convert/text_decoder.h"
#include "db/sqlite_cursor.h"
#include "db/sqlite_table.h"

// A column of a TQueryRows, handed out by its Column().
class TColumn {
 public:
  TColumn() = default;

 private:
  friend class TQueryRows;
  explicit TColumn(std::size_t index) : index_(index) {}
  std::size_t index_ = 0;
};

// The rows of one query as the stages read them: values by named column, as
// text. Owns the query's result, or its cursor.
//
// Columns are named once, through Column(), and looked up by that name the
// first time a row is read from them, so a missing column stops the run at
// the first value it would have given. A stage that must stop on a missing
// column before it converts anything calls LookUpColumns() instead.
class TQueryRows {
 public:
  int RowCount() const { return rows_->RowCount(); }
  bool AtEnd() const { return rows_->AtEnd(); }
  bool NextRow();

  // The column of that name (letters A to Z without case), not looked up yet.
  TColumn Column(const std::string& name);
  // Looks up every column named so far, in the order they were named. An
  // empty result knows no columns, so without rows nothing is looked up.
  void LookUpColumns();
  // The current row's value of `column` as text; a NULL reads as empty text.
  // Valid until the next NextRow(). Throws when AtEnd() or when the column
  // is missing.
  const std::string& Text(TColumn column);
  // The same value, handed over: for a text that may be large and that the
  // caller reads once, so that its copy here goes as soon as the caller is
  // done with it, not only at the next row. Reading the column again in this
  // row is a fault (std::logic_error).
  std::string TakeText(TColumn column);
  // The same, into `text`, whose room the column keeps for its next rows:
  // a value read row after row into one string comes without a copy.
  void TakeText(TColumn column, std::string& text);

 protected:
  // With a decoder every text is turned into UTF-8 and, when that changed
  // it, counted in `legacyTexts`; both must outlive the rows.
  TQueryRows(std::unique_ptr<TRowReader> rows, const TTextDecoder* decoder, int* legacyTexts);

 private:
  struct TColumnState {
    std::string name;
    std::optional<int> position;  // set once looked up
    // The current row's value once `read`; the string and its room stay
    // from row to row, so reading a value allocates nothing in the end.
    std::string text;
    bool read = false;
    bool taken = false;  // handed over by TakeText
  };

  int Position(TColumnState& column) const;

  std::unique_ptr<TRowReader> rows_;
  const TTextDecoder* decoder_;
  int* legacyTexts_;
  std::deque<TColumnState> columns_;  // a deque keeps the texts in place as columns are added
};

// Rows of the source: every value comes out as UTF-8, turned so by the run's
// decoder; the raw bytes are not reachable from here. The rows are stepped
// as they are read, so a source table of any size takes little memory.
class TSourceRows : public TQueryRows {
 public:
  TSourceRows(TSQLiteCursor rows, const TTextDecoder& decoder, int& legacyTexts)
      : TQueryRows(std::make_unique<TSQLiteCursor>(std::move(rows)), &decoder, &legacyTexts) {}
};

// Rows of the target, which holds UTF-8 already: values come out as stored.
class TTargetRows : public TQueryRows {
 public:
  explicit TTargetRows(TSQLiteTable rows)
      : TQueryRows(std::make_unique<TSQLiteTable>(std::move(rows)), nullptr, nullptr) {}
};
