#pragma once

// Statement helpers shared by the connection and its cursors; SQLite's own
// types appear here, so only db/ includes this header.

#include <sqlite3.h>

#include <span>
#include <string>
#include <string_view>

#include "db/bound_value.h"
#include "db/sqlite_exception.h"
#include "db/sqlite_table.h"
#include "db/statement_handle.h"

// Whether the connection has a transaction open (SQLite's own view).
bool HasOpenTransaction(sqlite3* db);

// What SQLite reports about the failed call on `db` that returned `rc`;
// `wasInTransaction` tells whether a transaction was open before the call.
TSQLiteCodes CodesOf(sqlite3* db, int rc, bool wasInTransaction = false);

// The reason a failure is shown with: the connection's message ("No
// message" when SQLite reports no error), and for a failure on a file its
// cause and the file (FileAndCause).
std::string FailureReason(sqlite3* db, const TSQLiteCodes& codes);

// The one place where a result code becomes the exception: unless `rc` is
// `expected`, throws ESQLiteException for `sql` with `context`, the
// FailureReason and the codes of the failure. Called for every row and
// value, so `context` is a plain literal: nothing is built unless it fails.
void Check(sqlite3* db, int rc, int expected, const char* context, std::string_view sql,
           bool wasInTransaction = false);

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
