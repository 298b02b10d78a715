#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/bound_value.h"
#include "db/sqlite_table.h"

struct sqlite3;

// One open SQLite connection to one file, with a transaction flag.
// Opening creates a missing file (SQLite's own behaviour). Destroying the
// connection rolls back an open transaction and closes it; it never throws.
// Not copyable; used from one thread.
class TSQLiteDatabase {
 public:
  explicit TSQLiteDatabase(const std::string& path);
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Prepares the first statement of `sql`, binds `values` in placeholder
  // order, steps once and requires completion.
  void RunStatement(const std::string& sql, const std::vector<TBoundValue>& values = {});
  // Runs a query and returns all of its rows.
  TSQLiteTable RunQuery(const std::string& sql, const std::vector<TBoundValue>& values = {});
  // Whether a table (not a view) of that name exists, letters A to Z without case.
  bool HasTable(const std::string& name);

  void OpenTransaction();
  void CommitTransaction();
  // Ends the transaction without storing it and clears the flag; a
  // transaction that SQLite has already ended is only forgotten.
  void RollbackTransaction();
  bool InTransaction() const { return inTransaction_; }
  // Whether SQLite holds a transaction open. Some failures of a statement
  // (a full disk, an I/O error) end the whole transaction at once, while
  // the flag is still set.
  bool TransactionActive() const;

 private:
  struct Closer {
    void operator()(sqlite3* handle) const;
  };
  std::unique_ptr<sqlite3, Closer> handle_;
  bool inTransaction_ = false;
};
