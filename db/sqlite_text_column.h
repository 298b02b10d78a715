#pragma once

#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_blob;

// One column of a table read row by row straight from its stored bytes,
// through SQLite's incremental blob I/O with one handle moved from row to
// row: for values that may be very large. A query keeps SQLite's own copy of
// each value of its current row in memory beside the caller's; this reads
// the bytes once, into the caller's string. Read-only; the connection must
// outlive it and its read transaction gives the state read.
class TSQLiteTextColumn {
 public:
  // `storesUtf8`: the database's text encoding is UTF-8 (otherwise nothing
  // is read from the stored bytes).
  TSQLiteTextColumn(sqlite3* db, std::string table, std::string column, bool storesUtf8);
  ~TSQLiteTextColumn();
  TSQLiteTextColumn(const TSQLiteTextColumn&) = delete;
  TSQLiteTextColumn& operator=(const TSQLiteTextColumn&) = delete;

  // The bytes of the value in row `rowid` as sqlite3_column_text gives them.
  // Nothing where they cannot be read so: a value stored as NULL or as a
  // number has no bytes, a database in UTF-16 stores other bytes than the
  // text's UTF-8, and a row that is not there has none. The caller then asks
  // a query, which gives the value or the failure's own message.
  std::optional<std::string> Read(long long rowid);

 private:
  bool MoveTo(long long rowid);

  sqlite3* db_;
  std::string table_, column_;
  bool utf8_;
  sqlite3_blob* blob_ = nullptr;
};
