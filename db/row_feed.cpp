/*
 * Exposes a TRowFeed's rows to SQLite as an eponymous virtual table, tracport_rows, so that one
 * INSERT ... SELECT stores all of them. The table declares kMaxColumns columns v1, v2 and on; a
 * cursor walks the feed's rows by index and tells the feed each row it reaches. FeedInsertForm
 * rewrites a plain INSERT ... VALUES statement of placeholders into a SELECT from that table, and
 * InsertedTable names the table such a statement writes. A rewritten statement only prepares on a
 * connection where Register has run.
 */
#include "db/row_feed.h"

#include <sqlite3.h>

#include <limits>

#include "db/ascii_case.h"

namespace {

constexpr std::string_view kInsertInto = "INSERT INTO ";
constexpr std::string_view kValues = " VALUES (";

// SQLite sees only base; the feed pointer rides after it, and the casts back rely on base coming
// first.
struct TFeedTable {
  sqlite3_vtab base;
  TRowFeed* feed;
};

struct TFeedCursor {
  sqlite3_vtab_cursor base;
  TRowFeed* feed;
  // Index of the feed row the cursor is on, also given out as its rowid.
  std::size_t row;
};

TRowFeed* FeedOf(sqlite3_vtab_cursor* cursor) {
  return reinterpret_cast<TFeedCursor*>(cursor)->feed;
}
std::size_t& RowOf(sqlite3_vtab_cursor* cursor) {
  return reinterpret_cast<TFeedCursor*>(cursor)->row;
}

// Were kMaxColumns 3, this would give "CREATE TABLE x(v1, v2, v3)"; sqlite3_declare_vtab ignores
// the table name.
std::string Declaration() {
  std::string declaration = "CREATE TABLE x(";
  for (std::size_t column = 1; column <= TRowFeed::kMaxColumns; ++column) {
    if (column > 1) declaration += ", ";
    declaration += "v" + std::to_string(column);
  }
  return declaration + ")";
}

int Connect(sqlite3* db, void* feed, int, const char* const*, sqlite3_vtab** table, char**) {
  const int rc = sqlite3_declare_vtab(db, Declaration().c_str());
  if (rc != SQLITE_OK) return rc;
  // Zeroed, and freed by Disconnect; the feed pointer is the client data that Register passed.
  auto* own = static_cast<TFeedTable*>(sqlite3_malloc(sizeof(TFeedTable)));
  if (own == nullptr) return SQLITE_NOMEM;
  *own = {};
  own->feed = static_cast<TRowFeed*>(feed);
  *table = &own->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  sqlite3_free(table);
  return SQLITE_OK;
}

int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  // Every query is a full scan with no constraint used, which is why Filter ignores its arguments.
  info->estimatedCost = 1;
  return SQLITE_OK;
}

int Open(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor) {
  auto* own = static_cast<TFeedCursor*>(sqlite3_malloc(sizeof(TFeedCursor)));
  if (own == nullptr) return SQLITE_NOMEM;
  *own = {};
  own->feed = reinterpret_cast<TFeedTable*>(table)->feed;
  *cursor = &own->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  sqlite3_free(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
  // Each scan restarts at row 0; the feed hears of every row reached, the one past the last
  // included.
  RowOf(cursor) = 0;
  FeedOf(cursor)->ReachedRow(0);
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor) {
  FeedOf(cursor)->ReachedRow(++RowOf(cursor));
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor) {
  return RowOf(cursor) >= FeedOf(cursor)->Rows().size() ? 1 : 0;
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  const TRowFeed::TRow row = FeedOf(cursor)->Rows()[RowOf(cursor)];
  const auto index = static_cast<std::size_t>(column);
  // A column past the row's values reads as NULL.
  if (index >= row.size()) {
    sqlite3_result_null(context);
  } else if (const TBoundValue& value = row[index]; value.kind() == TBoundValue::Kind::Text) {
    const std::string_view text = value.text();
    // As a bound text, one longer than SQLite takes fails as too big.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      sqlite3_result_error_toobig(context);
    } else {
      // SQLITE_STATIC does not copy the text, so the row's values must stay alive while the
      // statement uses the row.
      sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
  } else {
    sqlite3_result_int64(context, value.integer());
  }
  return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(RowOf(cursor));
  return SQLITE_OK;
}

// Eponymous only (no xCreate): the table exists on the connection without
// a CREATE VIRTUAL TABLE, and nothing of it reaches the file's schema.
sqlite3_module FeedModule() {
  sqlite3_module module{};
  module.xConnect = Connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Next;
  module.xEof = Eof;
  module.xColumn = Column;
  module.xRowid = RowId;
  return module;
}

const sqlite3_module kFeedModule = FeedModule();

}  // namespace

int TRowFeed::Register(sqlite3* db) {
  return sqlite3_create_module(db, "tracport_rows", &kFeedModule, this);
}

// "INSERT INTO t (a, b) VALUES (?, ?);" becomes "INSERT OR FAIL INTO t (a, b) SELECT v1, v2 FROM
// tracport_rows;"; any other shape gives an empty string.
std::string FeedInsertForm(std::string_view sql) {
  if (!sql.starts_with(kInsertInto)) return {};
  const std::size_t values = sql.find(kValues);
  if (values == std::string_view::npos) return {};
  std::string_view placeholders = sql.substr(values + kValues.size());
  // At most one semicolon may follow the closing parenthesis, with nothing after it.
  if (placeholders.ends_with(';')) placeholders.remove_suffix(1);
  if (!placeholders.ends_with(')')) return {};
  placeholders.remove_suffix(1);
  std::string select = " SELECT ";
  std::size_t count = 0;
  for (;;) {
    // Only bare "?" separated by ", " is accepted; "?1", a named placeholder or more than
    // kMaxColumns of them give no form.
    if (!placeholders.starts_with('?')) return {};
    placeholders.remove_prefix(1);
    if (++count > TRowFeed::kMaxColumns) return {};
    if (count > 1) select += ", ";
    select += "v" + std::to_string(count);
    if (placeholders.empty()) break;
    if (!placeholders.starts_with(", ")) return {};
    placeholders.remove_prefix(2);
  }
  // OR FAIL stops at the first failing row and keeps the rows this statement already inserted.
  return "INSERT OR FAIL INTO " +
         std::string(sql.substr(kInsertInto.size(), values - kInsertInto.size())) + select +
         " FROM tracport_rows;";
}

std::string InsertedTable(std::string_view sql) {
  // Only statements the feed can rewrite get a table name.
  if (FeedInsertForm(sql).empty()) return {};
  const std::string_view rest = sql.substr(kInsertInto.size());
  const std::string_view table = rest.substr(0, rest.find_first_of(" ("));
  // The name ends at the first space or parenthesis, so "INSERT INTO Ticket(" gives "ticket"; a
  // quoted, bracketed or schema-qualified name gives none.
  if (table.empty() || table.find_first_of("\"'`[.") != std::string_view::npos) return {};
  return AsciiLower(table);
}
