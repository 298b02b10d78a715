/*
 * Reads one stored value through SQLite's incremental blob I/O: the constructor opens a read-only
 * handle and records the value's size, each Read copies the next piece from a running offset, and
 * the destructor closes the handle. Failures throw with the connection's message and the
 * "table.column of row N" text.
 */
#include "db/sqlite_blob.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "db/sqlite_exception.h"
#include "db/sqlite_statement.h"

namespace {

[[noreturn]] void Fail(sqlite3* db, int rc, const std::string& context, const std::string& what) {
  throw ESQLiteException(context + " " + what + " : " + sqlite3_errmsg(db), CodesOf(db, rc));
}

}  // namespace

TSQLiteBlob::TSQLiteBlob(sqlite3* db, const std::string& table, const std::string& column,
                         long long rowid)
    : db_(db), what_(table + "." + column + " of row " + std::to_string(rowid)) {
  const int rc = sqlite3_blob_open(db, "main", table.c_str(), column.c_str(), rowid, 0, &blob_);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob_);  // SQLite may hand out a handle even on failure
    blob_ = nullptr;
    Fail(db, rc, "Could not open the value", what_);
  }
  size_ = static_cast<std::size_t>(sqlite3_blob_bytes(blob_));
}

TSQLiteBlob::~TSQLiteBlob() { sqlite3_blob_close(blob_); }

std::size_t TSQLiteBlob::Read(char* buffer, std::size_t capacity) {
  // The piece is bounded by the room given, the bytes left and INT_MAX, since sqlite3_blob_read
  // takes int; size 10, offset 8, capacity 4 gives 2.
  const std::size_t piece = std::min({capacity, size_ - offset_, std::size_t{INT_MAX}});
  if (piece == 0) return 0;
  const int rc =
      sqlite3_blob_read(blob_, buffer, static_cast<int>(piece), static_cast<int>(offset_));
  if (rc != SQLITE_OK) Fail(db_, rc, "Could not read the value", what_);
  // The offset advances only after a read succeeds, so a failed read leaves it where it was.
  offset_ += piece;
  return piece;
}
