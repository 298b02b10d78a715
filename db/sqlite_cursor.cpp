#include "db/sqlite_cursor.h"

#include <charconv>
#include <cstring>

#include "db/failure_cause.h"
#include "db/sqlite_exception.h"
#include "db/sqlite_statement.h"

namespace {

// The statement without its closing semicolon and blanks, to be counted as
// a subquery.
std::string AsSubquery(std::string sql) {
  while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\n' ||
                          sql.back() == '\t' || sql.back() == '\r')) {
    sql.pop_back();
  }
  return sql;
}

}  // namespace

TSQLiteCursor::TSQLiteCursor(sqlite3* db, std::string sql, std::span<const TBoundValue> values)
    : db_(db), sql_(std::move(sql)), statement_(Prepare(db, sql_, values)) {
  Step();
  if (atEnd_) return;
  const int columnCount = sqlite3_column_count(statement_.get());
  for (int column = 0; column < columnCount; ++column) {
    const char* name = sqlite3_column_name(statement_.get(), column);
    columnNames_.emplace_back(name ? name : "");
    columnKinds_.push_back(KindOfColumn(statement_.get(), column));
  }
}

TSQLiteCursor::~TSQLiteCursor() = default;

void TSQLiteCursor::Step() {
  const bool inTransaction = HasOpenTransaction(db_);
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) {
    ++rowsRead_;
    return;
  }
  if (rc == SQLITE_DONE) {
    atEnd_ = true;
    // Every row has been read: that is the count, whatever the file holds now.
    rowCount_ = rowsRead_;
    return;
  }
  atEnd_ = true;
  if (rc == SQLITE_BUSY) {
    const TSQLiteCodes codes = CodesOf(db_, rc, inTransaction);
    throw ESQLiteException::ForStatement("Could not prepare SQL statement", sql_,
                                         "SQLite is Busy" + FileAndCause(db_, codes), codes);
  }
  Check(db_, rc, SQLITE_ROW, "Could not retrieve data", sql_, inTransaction);
}

bool TSQLiteCursor::NextRow() {
  if (atEnd_) return false;
  Step();
  return true;
}

int TSQLiteCursor::RowCount() const {
  if (rowCount_ < 0) {
    // The statement is still stepping, so its read transaction is open and
    // the count sees the same rows.
    TSQLiteCursor count(db_, "SELECT count(*) FROM (" + AsSubquery(sql_) + ")", {});
    rowCount_ = static_cast<int>(sqlite3_column_int64(count.statement_.get(), 0));
  }
  return rowCount_;
}

int TSQLiteCursor::ColumnIndex(const std::string& name) const {
  return ColumnPosition(columnNames_, name);
}

void TSQLiteCursor::RequireColumn(int column) const {
  if (atEnd_) throw ESQLiteException("Table is at End of File");
  if (column < 0 || static_cast<std::size_t>(column) >= columnKinds_.size()) {
    throw ESQLiteException("Column index " + std::to_string(column) + " out of range");
  }
}

TSQLiteTable::TValue TSQLiteCursor::Value(int column) const {
  RequireColumn(column);
  return ReadValue(statement_.get(), column, columnKinds_[static_cast<std::size_t>(column)]);
}

std::string TSQLiteCursor::ColumnText(int column) const { return ValueText(Value(column)); }

void TSQLiteCursor::ReadText(int column, std::string& text) const {
  RequireColumn(column);
  if (columnKinds_[static_cast<std::size_t>(column)] != ckText) {
    text = ValueText(Value(column));
    return;
  }
  // An integer stored in a text column (a number in a column declared
  // "int") is spelled here as SQLite would spell it, without SQLite's
  // conversion of the value in place.
  if (sqlite3_column_type(statement_.get(), column) == SQLITE_INTEGER) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits,
                                   sqlite3_column_int64(statement_.get(), column))
                         .ptr;
    text.assign(digits, end);
    return;
  }
  // A text column reads up to its first zero byte, as Value() reads it.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  if (bytes == nullptr) {
    text.clear();
  } else {
    text.assign(bytes, std::strlen(bytes));
  }
}
