#include <cstddef>
#include <string>
#include <string_view>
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

// Whether the value `value` holds a zero byte, whether text or blob.
std::string HoldsZeroByte(const std::string& value) {
  return "((typeof(" + value + ") = 'text' AND instr(" + value + ", char(0)) > 0) OR (typeof(" +
         value + ") = 'blob' AND instr(" + value + ", X'00') > 0))";
}

// The rows of `rows` that are rows of `name` (by their `key`) and whose `v`
// holds a zero byte; the key is tested first, as it costs less.
std::string HoldingZeroBytes(const TNameColumn& name, const std::string& rows) {
  std::string sql = "SELECT * FROM (" + rows + ") WHERE ";
  if (name.keyCondition != nullptr) sql += std::string(name.keyCondition) + " AND ";
  return sql + HoldsZeroByte("v");
}

std::string KeyOf(const TNameColumn& name) {
  return name.keyColumn != nullptr ? name.keyColumn : "NULL";
}

bool SameRows(const TNameColumn& a, const TNameColumn& b) {
  const auto same = [](const char* x, const char* y) {
    return x == y || (x != nullptr && y != nullptr && std::string_view(x) == y);
  };
  return same(a.table, b.table) && same(a.keyColumn, b.keyColumn) &&
         same(a.keyCondition, b.keyCondition);
}

// Whether any name of the table of `name` may hold a zero byte: one plain
// scan for all its name columns, which costs a fraction of numbering every
// row (the window keeps them all).
std::string AnyQueryOf(const TNameColumn& name) {
  std::string values;
  std::string holds;
  int count = 0;
  for (const TNameColumn& other : kNameColumns) {
    if (!SameRows(name, other)) continue;
    const std::string value = "v" + std::to_string(count++);
    values += std::string(other.column) + " AS " + value + ", ";
    holds += (holds.empty() ? "" : " OR ") + HoldsZeroByte(value);
  }
  std::string sql =
      "SELECT 1 FROM (SELECT " + values + KeyOf(name) + " AS key FROM " + name.table + ") WHERE ";
  if (name.keyCondition != nullptr) sql += std::string(name.keyCondition) + " AND ";
  return sql + "(" + holds + ") LIMIT 1;";
}

// The rows of `name` whose value holds a zero byte, numbered as the stages
// number the rows of their query: in the order of a scan of the table
// itself, which no index may replace.
std::string QueryOf(const TNameColumn& name) {
  return "SELECT n, hex(v) AS bytes, key FROM (" +
         HoldingZeroBytes(name, "SELECT row_number() OVER () AS n, " + std::string(name.column) +
                                    " AS v, " + KeyOf(name) + " AS key FROM " + name.table +
                                    " NOT INDEXED") +
         ");";
}

}  // namespace

// Text is read up to its first zero byte, so "bob\0x" would read as "bob"
// and "1.0\0beta" as "1.0": two accounts, components or versions would
// merge, or clash in the target after it has been cleared. Such names are
// found by their stored bytes, all of them, before anything changes.
void RefuseNamesWithZeroBytes(TConversionContext& context) {
  std::vector<std::string> found;
  const TNameColumn* scanned = nullptr;  // the rows last scanned
  bool mayHold = false;
  for (const TNameColumn& name : kNameColumns) {
    if (scanned == nullptr || !SameRows(*scanned, name)) {
      scanned = &name;
      mayHold = !context.SourceQuery(AnyQueryOf(name)).AtEnd();
    }
    if (!mayHold) continue;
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
