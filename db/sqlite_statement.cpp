/*
 * Turns SQLite result codes into ESQLiteException, prepares and binds statements, and reads result
 * columns into TSQLiteTable values. Every failing call goes through Check, which gathers the codes
 * with CodesOf and the message with FailureReason before throwing. Prepare is PrepareOnly followed
 * by Bind. For a result column, KindOfColumn is asked for its kind and then ReadValue reads each
 * row's value of that column as that kind.
 */
#include "db/sqlite_statement.h"

#include <cstring>

#include "db/failure_cause.h"

namespace {

std::string Reason(sqlite3* db) {
  // sqlite3_errcode is 0 (SQLITE_OK) when the connection's last call succeeded, and only then is
  // the fixed text used.
  return sqlite3_errcode(db) != 0 ? sqlite3_errmsg(db) : "No message";
}

}  // namespace

std::string FailureReason(sqlite3* db, const TSQLiteCodes& codes) {
  // The connection's message comes first; whatever FileAndCause gives for these codes is appended
  // to it.
  return Reason(db) + FileAndCause(db, codes);
}

void TStatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

bool HasOpenTransaction(sqlite3* db) { return sqlite3_get_autocommit(db) == 0; }

TSQLiteCodes CodesOf(sqlite3* db, int rc, bool wasInTransaction) {
  TSQLiteCodes codes;
  // The low byte of a result code is its primary code: an extended rc of 0x30a
  // (SQLITE_IOERR_WRITE) gives 0x0a (SQLITE_IOERR).
  codes.primary = rc & 0xff;
  // The connection keeps the extended code of its last failure; a code that
  // does not belong to this one stays the one the call returned.
  const int extended = sqlite3_extended_errcode(db);
  codes.extended = (extended & 0xff) == codes.primary ? extended : rc;
  // SQLite notes the system's error number only for these.
  if (codes.primary == SQLITE_IOERR || codes.primary == SQLITE_CANTOPEN ||
      codes.primary == SQLITE_FULL) {
    codes.systemError = sqlite3_system_errno(db);
  }
  // True only when the caller says a transaction was open before the call and SQLite shows none
  // after it; with the default false it is never set.
  codes.endedTransaction = wasInTransaction && !HasOpenTransaction(db);
  return codes;
}

void Check(sqlite3* db, int rc, int expected, const char* context, std::string_view sql,
           bool wasInTransaction) {
  // The success path does no work at all, since Check runs for every step and every bound value.
  if (rc == expected) return;
  const TSQLiteCodes codes = CodesOf(db, rc, wasInTransaction);
  throw ESQLiteException::ForStatement(context, sql, FailureReason(db, codes), codes);
}

TStatement PrepareOnly(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  // The length is passed, so `sql` need not end in a NUL; the tail is not asked for, so any text
  // after the first statement is ignored.
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  // Taken into ownership before Check so that a handle SQLite gave back on a failing call is still
  // finalized when Check throws.
  TStatement statement(raw);  // finalized on every way out
  Check(db, rc, SQLITE_OK, "Error executing SQL", sql);
  // Text without a statement prepares to nothing, and SQLite reports no error.
  if (!statement)
    throw ESQLiteException::ForStatement("Could not prepare SQL statement", sql, Reason(db));
  return statement;
}

void Bind(sqlite3* db, sqlite3_stmt* raw, std::string_view sql,
          std::span<const TBoundValue> values) {
  // SQLite numbers placeholders from 1.
  int index = 1;
  for (const TBoundValue& value : values) {
    // Every kind other than Text is bound as a 64-bit integer.
    const int rc = value.kind() == TBoundValue::Kind::Text
                       ? sqlite3_bind_text(raw, index, value.text().data(),
                                           static_cast<int>(value.text().size()), SQLITE_STATIC)
                       : sqlite3_bind_int64(raw, index, value.integer());
    Check(db, rc, SQLITE_OK, "Error executing SQL", sql);
    ++index;
  }
}

TStatement Prepare(sqlite3* db, std::string_view sql, std::span<const TBoundValue> values) {
  TStatement statement = PrepareOnly(db, sql);
  // If a bind fails, Check throws and `statement` is finalized as the stack unwinds.
  Bind(db, statement.get(), sql, values);
  return statement;
}

TColumnKind KindOfColumn(sqlite3_stmt* statement, int column) {
  // There is no declared type for a result that is not a plain table column, such as an
  // expression; the current row's storage class decides then, and NULL gives ckNone.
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
  // Declared types are compared exactly as written; one that matches none of these names is read
  // as text.
  if (type == "INTEGER" || type == "BOOLEAN") return ckInteger;
  if (type == "NUMERIC" || type == "FLOAT" || type == "DOUBLE" || type == "REAL") return ckFloat;
  if (type == "BLOB") return ckBlob;
  return ckText;
}

TSQLiteTable::TValue ReadValue(sqlite3_stmt* statement, int column, TColumnKind kind) {
  // NULL is checked before the kind, so a NULL value is the empty variant in a column of any kind.
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return {};
  switch (kind) {
    case ckInteger:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case ckFloat:
      return sqlite3_column_double(statement, column);
    case ckBlob: {
      const void* bytes = sqlite3_column_blob(statement, column);
      const int size = sqlite3_column_bytes(statement, column);
      // A zero-length blob comes back as the NULL value, not as empty bytes.
      if (size == 0) return {};
      return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      // A null pointer from SQLite gives empty text.
      return text ? std::string(text, std::strlen(text)) : std::string();
    }
  }
}
