#include "convert/source_texts_apart.h"

#include <algorithm>
#include <utility>

#include "db/ascii_case.h"
#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"
#include "db/sqlite_text_column.h"

namespace {

std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

std::string TypeColumnName(const std::string& column) { return "typeof(" + column + ")"; }

std::vector<std::string> TableColumns(TSQLiteDatabase& source, const std::string& table) {
  TSQLiteTable info = source.RunQuery("PRAGMA table_info(" + QuotedName(table) + ");");
  std::vector<std::string> columns;
  const int name = info.ColumnIndex("name");
  for (; !info.AtEnd(); info.NextRow()) columns.push_back(info.ColumnText(name));
  return columns;
}

bool HasColumn(const std::vector<std::string>& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(),
                     [&](const std::string& column) { return AsciiEqualNoCase(column, name); });
}

// A name of the row id that no column of the table has taken, and that the
// table answers to (a table without row ids does not); empty when none.
std::string RowIdName(TSQLiteDatabase& source, const std::string& table,
                      const std::vector<std::string>& columns) {
  for (const char* name : {"rowid", "_rowid_", "oid"}) {
    if (HasColumn(columns, name)) continue;
    try {
      source.RunQuery(std::string("SELECT ") + name + " FROM " + QuotedName(table) + " LIMIT 0;");
      return name;
    } catch (const ESQLiteException&) {
      return {};
    }
  }
  return {};
}

}  // namespace

TSourceTextsApart::TSourceTextsApart(TSQLiteDatabase& source, const TTextDecoder& decoder,
                                     int& legacyTexts, const std::string& table,
                                     std::vector<std::string> columns)
    : source_(source), decoder_(decoder), legacyTexts_(legacyTexts), table_(table) {
  const std::vector<std::string> tableColumns = TableColumns(source, table);
  if (!tableColumns.empty() && source.StoresUtf8()) {
    rowidName_ = RowIdName(source, table, tableColumns);
  }
  for (std::string& name : columns) {
    // A column the table lacks is named to the row as it is: the stage's
    // usual failure of a missing column then names it.
    const bool apart = !rowidName_.empty() && HasColumn(tableColumns, name);
    columns_.push_back({std::move(name), {}, nullptr});
    if (apart) columns_.back().stored = source.OpenTextColumn(table, columns_.back().name);
  }
  if (rowidName_.empty()) {
    query_ = "SELECT * FROM " + QuotedName(table) + ";";
    return;
  }
  // The names this adds come first, so that they are found before any
  // column of the same name.
  query_ = "SELECT " + rowidName_ + " AS " + QuotedName(rowidName_);
  for (const TApartColumn& column : columns_) {
    if (column.stored == nullptr) continue;
    query_ +=
        ", typeof(" + QuotedName(column.name) + ") AS " + QuotedName(TypeColumnName(column.name));
  }
  for (const std::string& name : tableColumns) {
    const bool apart = std::any_of(columns_.begin(), columns_.end(), [&](const TApartColumn& c) {
      return c.stored != nullptr && AsciiEqualNoCase(c.name, name);
    });
    if (!apart) query_ += ", " + QuotedName(name);
  }
  query_ += " FROM " + QuotedName(table) + ";";
}

TSourceTextsApart::~TSourceTextsApart() = default;
TSourceTextsApart::TSourceTextsApart(TSourceTextsApart&&) noexcept = default;

void TSourceTextsApart::NameColumns(TSourceRows& rows) {
  if (!rowidName_.empty()) rowid_ = rows.Column(rowidName_);
  for (TApartColumn& column : columns_) {
    column.value =
        rows.Column(column.stored != nullptr ? TypeColumnName(column.name) : column.name);
  }
}

std::string TSourceTextsApart::Take(TSourceRows& rows, std::size_t index) {
  TApartColumn& column = columns_.at(index);
  if (column.stored == nullptr) return rows.TakeText(column.value);
  const std::string& type = rows.Text(column.value);
  if (type == "null") return {};
  const long long rowid = std::stoll(rows.Text(rowid_));
  std::optional<std::string> text;
  if (type == "text" || type == "blob") text = column.stored->Read(rowid);
  if (!text) text = ReadByQuery(column.name, rowid);
  // A query's text ends at its first zero byte, as CVSTrac showed it.
  if (const std::size_t zero = text->find('\0'); zero != std::string::npos) text->resize(zero);
  if (decoder_.MakeUtf8(*text)) ++legacyTexts_;
  return std::move(*text);
}

// A value that has no stored bytes to read (a number) is read as a query
// reads it, as text.
std::string TSourceTextsApart::ReadByQuery(const std::string& column, long long rowid) {
  TSQLiteTable value = source_.RunQuery("SELECT " + QuotedName(column) + " FROM " +
                                            QuotedName(table_) + " WHERE " + rowidName_ + " = ?;",
                                        {TBoundValue::Integer(rowid)});
  return value.AtEnd() ? std::string() : value.ColumnText(0);
}
