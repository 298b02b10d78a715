/*
 * Reads one text column's stored bytes row by row through SQLite's incremental blob I/O, with a
 * single read-only handle that MoveTo moves between rows. Read returns nothing when the database
 * is not UTF-8 or the row cannot be reached, and throws only when a positioned read fails. The
 * handle lives in blob_ and is released by the destructor.
 */
#include "db/sqlite_text_column.h"

#include <sqlite3.h>

#include <utility>

#include "db/sqlite_exception.h"
#include "db/sqlite_statement.h"

TSQLiteTextColumn::TSQLiteTextColumn(sqlite3* db, std::string table, std::string column,
                                     bool storesUtf8)
    : db_(db), table_(std::move(table)), column_(std::move(column)), utf8_(storesUtf8) {}

// blob_ may still be null here if no row was ever reached; closing a null handle does nothing.
TSQLiteTextColumn::~TSQLiteTextColumn() { sqlite3_blob_close(blob_); }

bool TSQLiteTextColumn::MoveTo(long long rowid) {
  // Moving the open handle is tried first, because it avoids opening a new one for each row.
  if (blob_ != nullptr && sqlite3_blob_reopen(blob_, rowid) == SQLITE_OK) return true;
  // A handle whose move failed cannot be used again: a new one is opened.
  sqlite3_blob_close(blob_);
  blob_ = nullptr;
  // The flag 0 opens the handle read-only.
  if (sqlite3_blob_open(db_, "main", table_.c_str(), column_.c_str(), rowid, 0, &blob_) ==
      SQLITE_OK) {
    return true;
  }
  sqlite3_blob_close(blob_);  // SQLite may hand out a handle even on failure
  blob_ = nullptr;
  return false;
}

std::optional<std::string> TSQLiteTextColumn::Read(long long rowid) {
  if (!utf8_ || !MoveTo(rowid)) return std::nullopt;
  // The string is sized to the whole value, which is then read from offset 0 in one call.
  std::string bytes(static_cast<std::size_t>(sqlite3_blob_bytes(blob_)), '\0');
  const int rc = sqlite3_blob_read(blob_, bytes.data(), static_cast<int>(bytes.size()), 0);
  // No transaction state is passed to CodesOf here, so the exception's EndedTransaction is always
  // false.
  if (rc != SQLITE_OK) {
    throw ESQLiteException("Could not read " + table_ + "." + column_ + " of row " +
                               std::to_string(rowid) + " : " + sqlite3_errmsg(db_),
                           CodesOf(db_, rc));
  }
  return bytes;
}
