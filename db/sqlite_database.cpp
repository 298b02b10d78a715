#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <cstring>

#include "db/ascii_case.h"
#include "db/failure_cause.h"
#include "db/memory_overlay.h"
#include "db/sqlite_exception.h"
#include "db/sqlite_statement.h"

namespace {

// Makes a kept statement ready for its next use, whichever way this one
// ends. Its bindings stay: SQLite reads them only when the statement steps,
// and each use binds anew (RunStatement clears what a use leaves unbound).
class TStatementUse {
 public:
  explicit TStatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~TStatementUse() { sqlite3_reset(statement_); }
  TStatementUse(const TStatementUse&) = delete;
  TStatementUse& operator=(const TStatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// Texts that run once (a run's own statements come back by the thousand)
// are not worth keeping beyond this many.
constexpr std::size_t kMaxPrepared = 64;

int OpenFlags(TSQLiteDatabase::TOpenMode mode) {
  switch (mode) {
    case TSQLiteDatabase::TOpenMode::ReadOnly:
      return SQLITE_OPEN_READONLY;
    case TSQLiteDatabase::TOpenMode::Create:
      return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case TSQLiteDatabase::TOpenMode::ReadWrite:
      break;
  }
  return SQLITE_OPEN_READWRITE;
}

}  // namespace

void TSQLiteDatabase::Closer::operator()(sqlite3* handle) const { sqlite3_close(handle); }

TSQLiteDatabase::TSQLiteDatabase(const std::string& path, TOpenMode mode) {
  Open(path, OpenFlags(mode));
}

TSQLiteDatabase::TSQLiteDatabase(TInMemory) {
  Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

TSQLiteDatabase::TSQLiteDatabase(const std::string& path, TThroughVfs vfs) {
  Open(path, SQLITE_OPEN_READWRITE, vfs.name);
}

void TSQLiteDatabase::Open(const std::string& path, int flags, const char* vfs) {
  ConfigureSQLite();
  sqlite3* raw = nullptr;
  // A connection is used from one thread, so it needs no locks of its own.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, vfs);
  if (raw == nullptr) {
    throw ESQLiteException("Failed to open database \"" + path + "\" : unknown error",
                           {rc, rc, 0, false});
  }
  handle_.reset(raw);
  if (rc != SQLITE_OK) {
    TSQLiteCodes codes = CodesOf(raw, rc);
    // SQLite keeps the system's error of a file it cannot open even when it
    // reports the failure under another code.
    codes.systemError = sqlite3_system_errno(raw);
    // "unable to open database file" alone does not tell a missing folder
    // from one the user may not enter.
    const std::string message = sqlite3_errmsg(raw) + FileAndCause(raw, codes, path);
    handle_.reset();
    throw ESQLiteException("Failed to open database \"" + path + "\" : " + message, codes);
  }
  // A failure here leaves through the constructor; handle_ then closes.
  RunStatement("PRAGMA SYNCHRONOUS=NORMAL;");
  RunStatement("PRAGMA temp_store = MEMORY;");
}

std::unique_ptr<TSQLiteDatabase> TSQLiteDatabase::InMemory() {
  return std::unique_ptr<TSQLiteDatabase>(new TSQLiteDatabase(TInMemory{}));
}

namespace {

bool OutOfMemory(int rc) { return (rc & 0xff) == SQLITE_NOMEM || rc == SQLITE_IOERR_NOMEM; }

// Copies all of `from` into `to` in one step: the file is read under one
// shared lock, so the copy is one consistent state of it. A lock held
// elsewhere is not waited for, as with every other statement.
void CopyDatabase(sqlite3* from, sqlite3* to, const std::string& path) {
  const auto fail = [&path](const std::string& reason, const TSQLiteCodes& codes) {
    const std::string message = "Failed to copy database \"" + path + "\" : " + reason;
    if (OutOfMemory(codes.extended)) throw EInMemoryCopyError(message, codes);
    throw ESQLiteException(message, codes);
  };
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (backup == nullptr) fail(sqlite3_errmsg(to), CodesOf(to, sqlite3_errcode(to)));
  const int rc = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) fail(sqlite3_errstr(rc), {rc & 0xff, rc, 0, false});
  if (finished != SQLITE_OK) fail(sqlite3_errmsg(to), CodesOf(to, finished));
}

}  // namespace

std::unique_ptr<TSQLiteDatabase> TSQLiteDatabase::InMemoryCopyOf(const std::string& path,
                                                                 bool* rolledBackJournal) {
  if (rolledBackJournal != nullptr) *rolledBackJournal = false;
  std::unique_ptr<TSQLiteDatabase> copy = InMemory();
  try {
    TSQLiteDatabase file(path, TOpenMode::ReadOnly);
    CopyDatabase(file.handle_.get(), copy->handle_.get(), path);
    return copy;
  } catch (const EInMemoryCopyError&) {
    throw;
  } catch (const ESQLiteException& failure) {
    // A read-only connection cannot roll back a hot journal; anything else
    // is the file's own failure.
    if (failure.ExtendedResultCode() != SQLITE_READONLY_ROLLBACK) throw;
  }
  try {
    TMemoryOverlay overlay;
    TSQLiteDatabase file(path, TThroughVfs{TMemoryOverlay::VfsName()});
    // The first read rolls the journal back, in the overlay.
    file.RunQuery("SELECT count(*) FROM sqlite_master;");
    CopyDatabase(file.handle_.get(), copy->handle_.get(), path);
  } catch (const ESQLiteException& failure) {
    throw EInMemoryCopyError(
        "Failed to roll back the journal of database \"" + path +
            "\" in memory : " + failure.what(),
        {failure.ResultCode(), failure.ExtendedResultCode(), failure.SystemError(), false});
  }
  if (rolledBackJournal != nullptr) *rolledBackJournal = true;
  return copy;
}

TSQLiteDatabase::~TSQLiteDatabase() {
  if (inTransaction_) {
    try {
      RunStatement("ROLLBACK;");
    } catch (...) {
      // Closing must not throw; SQLite rolls back what is left on close.
    }
  }
}

sqlite3_stmt* TSQLiteDatabase::Prepared(std::string_view sql) {
  if (lastText_ != nullptr && *lastText_ == sql) return lastStatement_;
  auto kept = prepared_.find(sql);
  if (kept == prepared_.end()) {
    TStatement statement = PrepareOnly(handle_.get(), sql);
    if (prepared_.size() >= kMaxPrepared) {
      lastText_ = nullptr;
      prepared_.clear();
    }
    kept = prepared_.emplace(std::string(sql), std::move(statement)).first;
  }
  lastText_ = &kept->first;
  lastStatement_ = kept->second.get();
  return lastStatement_;
}

void TSQLiteDatabase::RunStatement(std::string_view sql, std::span<const TBoundValue> values) {
  sqlite3_stmt* statement = Prepared(sql);
  TStatementUse use(statement);
  // A placeholder left without a value reads NULL, not the last use's value.
  if (values.size() < static_cast<std::size_t>(sqlite3_bind_parameter_count(statement))) {
    sqlite3_clear_bindings(statement);
  }
  Bind(handle_.get(), statement, sql, values);
  const bool inTransaction = HasOpenTransaction(handle_.get());
  Check(handle_.get(), sqlite3_step(statement), SQLITE_DONE, "Error executing SQL statement", sql,
        inTransaction);
}

std::size_t TSQLiteDatabase::InsertRows(std::string_view sql,
                                        std::span<const TRowFeed::TRow> rows) {
  if (rows.empty()) return 0;
  sqlite3_stmt* statement = FeedStatement(sql);
  if (statement == nullptr) return InsertRowByRow(sql, rows);
  TStatementUse use(statement);
  feed_.Feed(rows);
  const bool inTransaction = HasOpenTransaction(handle_.get());
  const int rc = sqlite3_step(statement);
  const std::size_t reached = feed_.Position();
  feed_.Feed({});
  if (rc == SQLITE_DONE) return rows.size();
  const TSQLiteCodes codes = CodesOf(handle_.get(), rc, inTransaction);
  // A row that failed leaves the rows before it in the open transaction;
  // a failure past the last row, or one that ended the transaction, is the
  // statement's own, as one row's would be.
  if (codes.endedTransaction || !inTransaction || reached >= rows.size()) {
    throw ESQLiteException::ForStatement("Error executing SQL statement", sql,
                                         FailureReason(handle_.get(), codes), codes);
  }
  return reached;
}

sqlite3_stmt* TSQLiteDatabase::FeedStatement(std::string_view sql) {
  if (!feedChecked_) {
    feedChecked_ = true;
    // A table of the file by the feed's name would be read in its place.
    feedUsable_ = feed_.Register(handle_.get()) == SQLITE_OK &&
                  RunQuery(
                      "SELECT count(*) FROM sqlite_master WHERE lower(name) = "
                      "'tracport_rows';")
                          .ColumnText(0) == "0";
  }
  if (!feedUsable_) return nullptr;
  auto form = feedForms_.find(sql);
  if (form == feedForms_.end()) {
    form = feedForms_.emplace(std::string(sql), FeedInsertForm(sql)).first;
  }
  if (form->second.empty()) return nullptr;
  try {
    return Prepared(form->second);
  } catch (const ESQLiteException&) {
    // The insert itself cannot be prepared either: run alone, it fails
    // under its own text.
    return nullptr;
  }
}

std::size_t TSQLiteDatabase::InsertRowByRow(std::string_view sql,
                                            std::span<const TRowFeed::TRow> rows) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    try {
      RunStatement(sql, rows[row]);
    } catch (const ESQLiteException& failure) {
      if (failure.EndedTransaction() || !HasOpenTransaction(handle_.get())) throw;
      return row;
    }
  }
  return rows.size();
}

TSQLiteTable TSQLiteDatabase::RunQuery(const std::string& sql,
                                       const std::vector<TBoundValue>& values) {
  TSQLiteCursor cursor(handle_.get(), sql, values);
  std::vector<std::vector<TSQLiteTable::TValue>> rows;
  const int columnCount = static_cast<int>(cursor.ColumnNames().size());
  for (; !cursor.AtEnd(); cursor.NextRow()) {
    std::vector<TSQLiteTable::TValue> row;
    row.reserve(static_cast<std::size_t>(columnCount));
    for (int column = 0; column < columnCount; ++column) row.push_back(cursor.Value(column));
    rows.push_back(std::move(row));
  }
  return TSQLiteTable(cursor.ColumnNames(), cursor.ColumnKinds(), std::move(rows));
}

TSQLiteCursor TSQLiteDatabase::OpenCursor(const std::string& sql) {
  return TSQLiteCursor(handle_.get(), sql, {});
}

bool TSQLiteDatabase::HasTable(const std::string& name) {
  TSQLiteTable tables = RunQuery("SELECT name FROM sqlite_master WHERE type = 'table';");
  for (; !tables.AtEnd(); tables.NextRow()) {
    if (AsciiEqualNoCase(tables.ColumnText(0), name)) return true;
  }
  return false;
}

void TSQLiteDatabase::OpenTransaction() {
  if (inTransaction_) throw ESQLiteException("Transaction already open");
  RunStatement("BEGIN TRANSACTION;");
  inTransaction_ = true;
}

void TSQLiteDatabase::CommitTransaction() {
  RunStatement("COMMIT;");
  inTransaction_ = false;
}

void TSQLiteDatabase::RollbackTransaction() {
  if (TransactionActive()) RunStatement("ROLLBACK;");
  inTransaction_ = false;
}

bool TSQLiteDatabase::TransactionActive() const { return HasOpenTransaction(handle_.get()); }

bool TSQLiteDatabase::StoresUtf8() {
  TSQLiteTable encoding = RunQuery("PRAGMA encoding;");
  return !encoding.AtEnd() && encoding.ColumnText(0) == "UTF-8";
}

std::size_t TSQLiteDatabase::MaxLength() const {
  return static_cast<std::size_t>(sqlite3_limit(handle_.get(), SQLITE_LIMIT_LENGTH, -1));
}

std::unique_ptr<TSQLiteBlob> TSQLiteDatabase::OpenBlob(const std::string& table,
                                                       const std::string& column, long long rowid) {
  return std::make_unique<TSQLiteBlob>(handle_.get(), table, column, rowid);
}
