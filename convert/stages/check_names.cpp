#include <cstddef>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/custom_field_names.h"
#include "convert/shown_line.h"
#include "convert/stages/stages.h"

namespace {

// A source column whose values become names in Trac (accounts, enum rows,
// components, versions, milestones, custom fields) or name such rows.
struct TNameColumn {
  const char* table;
  const char* column;
  // The column that tells which rows hold names, and the SQL condition on
  // it (as `key`); null when every row does.
  const char* keyColumn = nullptr;
  const char* keyCondition = nullptr;
};

const TNameColumn kNameColumns[] = {
    {"user", "id"},
    // Custom field labels, which name the fields; LabelSlot picks the rows.
    {"config", "value", "name"},
    {"enums", "name", "type",
     "key IN ('type', 'status', 'subsys', 'extra1', 'extra2', 'extra3', 'extra4', 'extra5')"},
    {"ticket", "type"},
    {"ticket", "status"},
    {"ticket", "subsystem"},
    {"ticket", "version"},
    {"chng", "message", "milestone", "CAST(key AS TEXT) IN ('1', '2')"},
};

// A message lists this many names at most.
constexpr std::size_t kListed = 20;

std::string Unhexed(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The rows of `name` whose value holds a zero byte (`v`), with its key.
std::string HoldingZeroBytes(const TNameColumn& name, const std::string& rows) {
  std::string sql = "SELECT * FROM (" + rows +
                    ") WHERE ((typeof(v) = 'text' AND instr(v, char(0)) > 0) OR (typeof(v) = "
                    "'blob' AND instr(v, X'00') > 0))";
  if (name.keyCondition != nullptr) sql += std::string(" AND ") + name.keyCondition;
  return sql;
}

std::string ValueAndKey(const TNameColumn& name) {
  const std::string key = name.keyColumn != nullptr ? name.keyColumn : "NULL";
  return std::string(name.column) + " AS v, " + key + " AS key FROM " + name.table;
}

// Whether any row of `name` holds a zero byte: a plain scan, which costs a
// fraction of numbering every row (the window keeps them all).
std::string AnyQueryOf(const TNameColumn& name) {
  return "SELECT 1 FROM (" + HoldingZeroBytes(name, "SELECT " + ValueAndKey(name)) + ") LIMIT 1;";
}

// The rows of `name` whose value holds a zero byte, numbered as the stages
// number the rows of their query: in the order of a scan of the table
// itself, which no index may replace.
std::string QueryOf(const TNameColumn& name) {
  return "SELECT n, hex(v) AS bytes, key FROM (" +
         HoldingZeroBytes(
             name, "SELECT row_number() OVER () AS n, " + ValueAndKey(name) + " NOT INDEXED") +
         ");";
}

}  // namespace

// Text is read up to its first zero byte, so "bob\0x" would read as "bob"
// and "1.0\0beta" as "1.0": two accounts, components or versions would
// merge, or clash in the target after it has been cleared. Such names are
// found by their stored bytes, all of them, before anything changes.
void RefuseNamesWithZeroBytes(TConversionContext& context) {
  std::vector<std::string> found;
  for (const TNameColumn& name : kNameColumns) {
    if (context.SourceQuery(AnyQueryOf(name)).AtEnd()) continue;
    TSourceRows rows = context.SourceQuery(QueryOf(name));
    const TColumn number = rows.Column("n");
    const TColumn bytes = rows.Column("bytes");
    const TColumn key = rows.Column("key");
    for (; !rows.AtEnd(); rows.NextRow()) {
      if (std::string(name.table) == "config" && !LabelSlot(rows.Text(key))) continue;
      found.push_back(std::string(name.table) + " row " + rows.Text(number) + ", " + name.column +
                      " \"" + ShownLine(Unhexed(rows.Text(bytes))) + "\"");
    }
  }
  if (found.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < found.size() && i < kListed; ++i) {
    list += (i == 0 ? "" : "; ") + found[i];
  }
  if (found.size() > kListed) list += "; and " + std::to_string(found.size() - kListed) + " more";
  throw EConversionError(
      "Names that hold a zero byte would read cut short at it and could merge with other names (" +
      list + "); nothing was changed");
}
