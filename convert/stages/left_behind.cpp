#include <string>

#include "convert/conversion_context.h"
#include "convert/stages/stages.h"
#include "db/ascii_case.h"

namespace {

// What Trac receives nothing of: the source table, the column the count
// needs (empty: none), the rows counted and what they are to the reader.
struct TLeftBehind {
  const char* table;
  const char* column;
  const char* where;
  const char* what;
  const char* why;
};

// A check-in is a milestone when its marker is 1 (a release) or 2 (a
// milestone), as the milestone stage reads it, text for text.
constexpr TLeftBehind kLeftBehind[] = {
    {"chng", "milestone", "milestone IS NULL OR CAST(milestone AS TEXT) NOT IN ('1', '2')",
     "check-ins that are not milestones", " (Trac shows check-ins from the repository itself)"},
    {"reportfmt", "", "1", "reports", " (Trac's reports are SQL of its own schema)"},
    {"xref", "", "1", "cross references between tickets and check-ins", ""},
    {"enums", "color", "trim(coalesce(color, '')) <> ''",
     "colours of statuses, types and subsystems", " (Trac colours tickets by priority)"},
};

bool SourceHasColumn(TConversionContext& context, const std::string& table,
                     const std::string& column) {
  TSourceRows columns = context.SourceQuery("PRAGMA table_info(" + std::string(table) + ");");
  const TColumn name = columns.Column("name");
  for (; !columns.AtEnd(); columns.NextRow()) {
    if (AsciiEqualNoCase(columns.Text(name), column)) return true;
  }
  return false;
}

// The rows that match; 0 without the table or the column.
std::string Count(TConversionContext& context, const TLeftBehind& item) {
  if (!context.SourceHasTable(item.table)) return "0";
  if (*item.column != '\0' && !SourceHasColumn(context, item.table, item.column)) return "0";
  TSourceRows count = context.SourceQuery("SELECT count(*) AS rows FROM " +
                                          std::string(item.table) + " WHERE " + item.where + ";");
  return count.Text(count.Column("rows"));
}

}  // namespace

void CountLeftBehind(TConversionContext& context, TRunSummary& notes) {
  std::string counts;
  for (const TLeftBehind& item : kLeftBehind) {
    const std::string count = Count(context, item) + " " + item.what;
    counts += (counts.empty() ? "" : ", ") + count;
    notes.leftBehind.push_back(count + item.why);
  }
  context.Log().Append("Stays in CVSTrac: " + counts);
}
