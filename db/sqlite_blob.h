#pragma once

#include <cstddef>
#include <string>

struct sqlite3;
struct sqlite3_blob;

// The bytes of one stored value (a blob or a text), read piece by piece
// through SQLite's incremental blob I/O: however large the value, only the
// piece asked for is in memory. Opened read-only by
// TSQLiteDatabase::OpenBlob; the connection must outlive it.
class TSQLiteBlob {
 public:
  TSQLiteBlob(sqlite3* db, const std::string& table, const std::string& column, long long rowid);
  ~TSQLiteBlob();
  TSQLiteBlob(const TSQLiteBlob&) = delete;
  TSQLiteBlob& operator=(const TSQLiteBlob&) = delete;

  // The number of bytes of the value.
  std::size_t Size() const { return size_; }
  // Copies the next at most `capacity` bytes into `buffer`; 0 at the end.
  std::size_t Read(char* buffer, std::size_t capacity);

 private:
  sqlite3* db_;
  sqlite3_blob* blob_ = nullptr;
  std::string what_;  // "table.column of row N", for failures
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
};
