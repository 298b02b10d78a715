#include "db/sqlite_statement.h"

#include <cstring>

#include "db/sqlite_exception.h"

namespace {

std::string Reason(sqlite3* db) {
  return sqlite3_errcode(db) != 0 ? sqlite3_errmsg(db) : "No message";
}

}  // namespace

void TStatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

void Fail(sqlite3* db, const std::string& context, std::string_view sql) {
  throw ESQLiteException::ForStatement(context, sql, Reason(db));
}

TStatement PrepareOnly(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(raw);
    Fail(db, "Error executing SQL", sql);
  }
  TStatement statement(raw);
  if (!statement) Fail(db, "Could not prepare SQL statement", sql);
  return statement;
}

void Bind(sqlite3* db, sqlite3_stmt* raw, std::string_view sql,
          std::span<const TBoundValue> values) {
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

TStatement Prepare(sqlite3* db, std::string_view sql, std::span<const TBoundValue> values) {
  TStatement statement = PrepareOnly(db, sql);
  Bind(db, statement.get(), sql, values);
  return statement;
}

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
