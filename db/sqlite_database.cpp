#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <cstring>

#include "db/ascii_case.h"
#include "db/sqlite_exception.h"

namespace {

struct TStatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalizer>;

std::string Reason(sqlite3* db) {
  return sqlite3_errcode(db) != 0 ? sqlite3_errmsg(db) : "No message";
}

[[noreturn]] void Fail(sqlite3* db, const std::string& context, const std::string& sql) {
  throw ESQLiteException::ForStatement(context, sql, Reason(db));
}

// The first statement of `sql`, prepared.
TStatement PrepareOnly(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    Fail(db, "Error executing SQL", sql);
  }
  TStatement statement(raw);
  if (!statement) Fail(db, "Could not prepare SQL statement", sql);
  return statement;
}

// Binds `values` in placeholder order. Texts are not copied: the caller's
// values outlive the statement's use, and the bindings are cleared after it.
void Bind(sqlite3* db, sqlite3_stmt* raw, const std::string& sql,
          const std::vector<TBoundValue>& values) {
  int index = 1;
  for (const TBoundValue& value : values) {
    int rc = SQLITE_OK;
    if (value.kind() == TBoundValue::Kind::Text) {
      rc = sqlite3_bind_text(raw, index, value.text().data(), static_cast<int>(value.text().size()),
                             SQLITE_STATIC);
    } else {
      const std::int64_t number = value.kind() == TBoundValue::Kind::Integer
                                      ? value.integer()
                                      : ParseNumericPosition(value.text(), sql, value.scale());
      rc = sqlite3_bind_int64(raw, index, number);
    }
    if (rc != SQLITE_OK) Fail(db, "Error executing SQL", sql);
    ++index;
  }
}

TStatement Prepare(sqlite3* db, const std::string& sql, const std::vector<TBoundValue>& values) {
  TStatement statement = PrepareOnly(db, sql);
  Bind(db, statement.get(), sql, values);
  return statement;
}

// Makes a kept statement ready for its next use, whichever way this one ends.
class TStatementUse {
 public:
  explicit TStatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~TStatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  TStatementUse(const TStatementUse&) = delete;
  TStatementUse& operator=(const TStatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// Texts that run once (a run's own statements come back by the thousand)
// are not worth keeping beyond this many.
constexpr std::size_t kMaxPrepared = 64;

// The kind of a result column: by its declared type, else by the storage
// class of its value in the first row.
TColumnKind KindOfColumn(sqlite3_stmt* statement, int column) {
  const char* declared = sqlite3_column_decltype(statement, column);
  if (declared == nullptr) {
    switch (sqlite3_column_type(statement, column)) {
      case SQLITE_INTEGER:
        return ckInteger;
      case SQLITE_FLOAT:
        return ckFloat;
      case SQLITE_TEXT:
        return ckText;
      case SQLITE_BLOB:
        return ckBlob;
      default:
        return ckNone;
    }
  }
  const std::string type = declared;
  if (type == "INTEGER" || type == "BOOLEAN") return ckInteger;
  if (type == "NUMERIC" || type == "FLOAT" || type == "DOUBLE" || type == "REAL") return ckFloat;
  if (type == "BLOB") return ckBlob;
  return ckText;
}

TSQLiteTable::TValue ReadValue(sqlite3_stmt* statement, int column, TColumnKind kind) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return {};
  switch (kind) {
    case ckInteger:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case ckFloat:
      return sqlite3_column_double(statement, column);
    case ckBlob: {
      const void* bytes = sqlite3_column_blob(statement, column);
      const int size = sqlite3_column_bytes(statement, column);
      if (size == 0) return {};
      return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return text ? std::string(text, std::strlen(text)) : std::string();
    }
  }
}

}  // namespace

void TSQLiteDatabase::Closer::operator()(sqlite3* handle) const { sqlite3_close(handle); }

void TSQLiteDatabase::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

TSQLiteDatabase::TSQLiteDatabase(const std::string& path, TOpenMode mode) {
  Open(path, mode == TOpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

TSQLiteDatabase::TSQLiteDatabase(TInMemory) {
  Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

void TSQLiteDatabase::Open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  if (raw == nullptr) {
    throw ESQLiteException("Failed to open database \"" + path + "\" : unknown error");
  }
  handle_.reset(raw);
  if (rc != SQLITE_OK) {
    std::string message = sqlite3_errmsg(raw);
    // "unable to open database file" alone does not tell a missing folder
    // from one the user may not enter.
    if (const int error = sqlite3_system_errno(raw); error != 0) {
      message += std::string(" (") + std::strerror(error) + ")";
    }
    handle_.reset();
    throw ESQLiteException("Failed to open database \"" + path + "\" : " + message);
  }
  // A failure here leaves through the constructor; handle_ then closes.
  RunStatement("PRAGMA SYNCHRONOUS=NORMAL;");
  RunStatement("PRAGMA temp_store = MEMORY;");
}

std::unique_ptr<TSQLiteDatabase> TSQLiteDatabase::InMemory() {
  return std::unique_ptr<TSQLiteDatabase>(new TSQLiteDatabase(TInMemory{}));
}

std::unique_ptr<TSQLiteDatabase> TSQLiteDatabase::InMemoryCopyOf(const std::string& path) {
  TSQLiteDatabase file(path, TOpenMode::ReadOnly);
  std::unique_ptr<TSQLiteDatabase> copy = InMemory();
  sqlite3* to = copy->handle_.get();
  const auto fail = [&path](const std::string& reason) {
    throw ESQLiteException("Failed to copy database \"" + path + "\" : " + reason);
  };
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", file.handle_.get(), "main");
  if (backup == nullptr) fail(sqlite3_errmsg(to));
  // All pages in one step: the file is read under one shared lock, so the
  // copy is one consistent state of it. A lock held elsewhere is not waited
  // for, as with every other statement.
  const int rc = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) fail(sqlite3_errstr(rc));
  if (finished != SQLITE_OK) fail(sqlite3_errmsg(to));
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

sqlite3_stmt* TSQLiteDatabase::Prepared(const std::string& sql) {
  const auto kept = prepared_.find(sql);
  if (kept != prepared_.end()) return kept->second.get();
  TStatement statement = PrepareOnly(handle_.get(), sql);
  if (prepared_.size() >= kMaxPrepared) prepared_.clear();
  return prepared_.emplace(sql, TPrepared(statement.release())).first->second.get();
}

void TSQLiteDatabase::RunStatement(const std::string& sql, const std::vector<TBoundValue>& values) {
  sqlite3_stmt* statement = Prepared(sql);
  TStatementUse use(statement);
  Bind(handle_.get(), statement, sql, values);
  if (sqlite3_step(statement) != SQLITE_DONE) {
    Fail(handle_.get(), "Error executing SQL statement", sql);
  }
}

TSQLiteTable TSQLiteDatabase::RunQuery(const std::string& sql,
                                       const std::vector<TBoundValue>& values) {
  sqlite3* db = handle_.get();
  TStatement statement = Prepare(db, sql, values);
  sqlite3_stmt* raw = statement.get();

  std::vector<std::string> names;
  std::vector<TColumnKind> kinds;
  std::vector<std::vector<TSQLiteTable::TValue>> rows;
  for (;;) {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_BUSY) {
      throw ESQLiteException::ForStatement("Could not prepare SQL statement", sql,
                                           "SQLite is Busy");
    }
    if (rc != SQLITE_ROW) Fail(db, "Could not retrieve data", sql);

    const int columnCount = sqlite3_column_count(raw);
    if (rows.empty()) {
      for (int column = 0; column < columnCount; ++column) {
        const char* name = sqlite3_column_name(raw, column);
        names.emplace_back(name ? name : "");
        kinds.push_back(KindOfColumn(raw, column));
      }
    }
    std::vector<TSQLiteTable::TValue> row;
    row.reserve(static_cast<std::size_t>(columnCount));
    for (int column = 0; column < columnCount; ++column) {
      row.push_back(ReadValue(raw, column, kinds[static_cast<std::size_t>(column)]));
    }
    rows.push_back(std::move(row));
  }
  return TSQLiteTable(std::move(names), std::move(kinds), std::move(rows));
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

bool TSQLiteDatabase::TransactionActive() const {
  return sqlite3_get_autocommit(handle_.get()) == 0;
}
