#pragma once

// Statement helpers shared by the connection and its cursors; SQLite's own
// types appear here, so only db/ includes this header.

#include <sqlite3.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/bound_value.h"
#include "db/sqlite_table.h"
#include "db/statement_handle.h"

// Throws ESQLiteException for `sql`: `context`, the statement, and the
// connection's last message.
[[noreturn]] void Fail(sqlite3* db, const std::string& context, std::string_view sql);

// The first statement of `sql`, prepared.
TStatement PrepareOnly(sqlite3* db, std::string_view sql);

// Binds `values` in placeholder order. Texts are not copied: the caller's
// values outlive the statement's use, and the bindings are cleared after it.
void Bind(sqlite3* db, sqlite3_stmt* raw, std::string_view sql,
          std::span<const TBoundValue> values);

TStatement Prepare(sqlite3* db, std::string_view sql, std::span<const TBoundValue> values);

// The kind of a result column: by its declared type, else by the storage
// class of its value in the current (first) row.
TColumnKind KindOfColumn(sqlite3_stmt* statement, int column);

// The current row's value of `column`, read as a column of `kind`.
TSQLiteTable::TValue ReadValue(sqlite3_stmt* statement, int column, TColumnKind kind);
