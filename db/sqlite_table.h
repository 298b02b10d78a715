#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "db/row_reader.h"

// Kind codes of a result's columns, as ColumnKind reports them.
enum TColumnKind : int {
  ckNull = 0,  // only ever reported for a NULL value, never a column's kind
  ckInteger = 1,
  ckFloat = 2,
  ckText = 3,
  ckBlob = 4,
  ckNone = 5,  // no declared type and NULL in the first row
};

// The complete result of one query, held in memory, with a current row.
// Column names and kinds are fixed by the first row; a result without rows
// has no column information. Values are copies: nothing points into SQLite.
class TSQLiteTable : public TRowReader {
 public:
  // A stored value: NULL, integer, double, or bytes (text and blob alike).
  using TValue = std::variant<std::monostate, std::int64_t, double, std::string>;

  TSQLiteTable() = default;
  TSQLiteTable(std::vector<std::string> columnNames, std::vector<TColumnKind> columnKinds,
               std::vector<std::vector<TValue>> rows);

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return static_cast<int>(columnNames_.size()); }
  bool AtEnd() const override { return currentRow_ >= RowCount(); }
  bool NextRow() override;

  int ColumnIndex(const std::string& name) const override;
  std::string ColumnText(int column) const override;
  // 0 for a NULL value, else the column's kind code.
  int ColumnKind(int column) const;

 private:
  std::vector<std::string> columnNames_;
  std::vector<TColumnKind> columnKinds_;
  std::vector<std::vector<TValue>> rows_;
  int currentRow_ = 0;
};

// The first of `names` that equals `name`, letters A to Z compared without
// case; no names at all is an empty result.
int ColumnPosition(const std::vector<std::string>& names, const std::string& name);

// A stored value as text: integers in decimal, doubles as FloatText gives
// them, bytes as they are, NULL as empty text.
std::string ValueText(const TSQLiteTable::TValue& value);
// The same, taking the bytes of a value that is no longer needed.
std::string ValueText(TSQLiteTable::TValue&& value);

// Text of a double: 15 significant digits, with the current locale's decimal
// separator; exponent form ("1.5E20", "1E-5") outside 0.0001 .. 1E15.
std::string FloatText(double value);
