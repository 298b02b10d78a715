#include <set>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/stages/stages.h"
#include "db/ascii_case.h"

namespace {

struct TTableCheck {
  bool inSource;
  const char* table;
  const char* missingLine;
  // Every column that a stage reads from the table or writes into it; the
  // run stops before anything changes when one is missing.
  std::vector<const char*> columns;
  // Whether a stage or the clearing step uses the table; `xref` is only
  // looked for.
  bool needed = true;
};

const std::vector<TTableCheck>& TableChecks() {
  static const std::vector<TTableCheck> checks{
      {true, "config", "config input table not found", {"name", "value"}},
      {true, "enums", "enums input table not found", {"type", "idx", "name", "value", "color"}},
      {true, "user", "user input table not found", {"id", "name", "email", "capabilities"}},
      {true,
       "ticket",
       "ticket input table not found",
       {"tn",          "origtime", "status", "assignedto", "version",   "priority", "severity",
        "remarks",     "type",     "title",  "changetime", "subsystem", "owner",    "contact",
        "description", "extra1",   "extra2", "extra3",     "extra4",    "extra5",   "derivedfrom"}},
      {true,
       "tktchng",
       "tktchng input table not found",
       {"tn", "user", "chngtime", "fieldid", "oldval", "newval"}},
      {true,
       "chng",
       "chng input table not found",
       {"milestone", "message", "branch", "user", "date"}},
      {true, "xref", "xref input table not found", {}, false},
      {true,
       "wiki",
       "wiki input table not found",
       {"name", "invtime", "who", "ipaddr", "text", "locked"}},
      // CVSTrac before attachments had none; the run goes on without them.
      {true,
       "attachment",
       "attachment input table not found",
       {"tn", "date", "user", "fname", "description", "content"},
       false},
      {false, "enum", "enum output table not found", {"type", "name", "value"}},
      {false, "component", "Component output table not found", {"name", "owner", "description"}},
      {false,
       "ticket",
       "Ticket output table not found",
       {"id", "type", "time", "changetime", "component", "severity", "priority", "owner",
        "reporter", "cc", "version", "milestone", "status", "resolution", "summary", "description",
        "keywords"}},
      {false,
       "ticket_change",
       "Ticket_change output table not found",
       {"ticket", "time", "author", "field", "oldvalue", "newvalue"}},
      {false, "ticket_custom", "Ticket_custom output table not found", {"ticket", "name", "value"}},
      // "ipnr" is written where the target still has it (Trac before 1.4).
      {false,
       "wiki",
       "wiki output table not found",
       {"name", "version", "time", "author", "text", "comment", "readonly"}},
      {false,
       "milestone",
       "Milestone output table not found",
       {"name", "due", "completed", "description"}},
      // Cleared or written too; a target without them fails only later.
      {false, "version", "Version output table not found", {"name", "time", "description"}},
      {false, "permission", "Permission output table not found", {"username", "action"}},
      {false,
       "session_attribute",
       "Session_attribute output table not found",
       {"sid", "authenticated", "name", "value"}},
      {false, "revision", "Revision output table not found", {}},
      {false, "node_change", "Node_change output table not found", {}},
      // "ipnr" too where the target still has it (Trac before 1.4).
      {false,
       "attachment",
       "Attachment output table not found",
       {"type", "id", "filename", "size", "time", "description", "author"}},
  };
  return checks;
}

// Tables of the target that the run uses only when they are there: their
// columns are checked then.
struct TOptionalTable {
  const char* table;
  std::vector<const char*> columns;
};

const std::vector<TOptionalTable>& OptionalTargetTables() {
  static const std::vector<TOptionalTable> tables{
      {"session", {"sid", "authenticated", "last_visit"}},
      {"system", {"name", "value"}},
  };
  return tables;
}

std::string TableInfo(const std::string& table) { return "PRAGMA table_info(\"" + table + "\");"; }

// The columns of `table` that it lacks, as "table.column", from the rows of
// its TableInfo. Names are compared as SQLite compares them, letters A to Z
// without case.
std::vector<std::string> MissingColumns(TQueryRows&& info, const std::string& table,
                                        const std::vector<const char*>& columns) {
  std::set<std::string> present;
  const TColumn name = info.Column("name");
  for (; !info.AtEnd(); info.NextRow()) present.insert(AsciiLower(info.Text(name)));
  std::vector<std::string> missing;
  for (const char* column : columns) {
    if (present.count(AsciiLower(column)) == 0) missing.push_back(table + "." + column);
  }
  return missing;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

// A wrong file given as the source, or one of an older or newer layout,
// would otherwise clear the target first and fail halfway.
void CheckTables(TConversionContext& context) {
  std::vector<std::string> missingInSource, missingInTarget;
  bool tablesMissing = false, columnsMissing = false;
  const auto note = [&](bool inSource, const std::vector<std::string>& names, bool tables) {
    if (names.empty()) return;
    std::vector<std::string>& list = inSource ? missingInSource : missingInTarget;
    list.insert(list.end(), names.begin(), names.end());
    (tables ? tablesMissing : columnsMissing) = true;
  };
  // Tables first, each logged as it is found missing; then the columns of
  // the tables that are there. A database that lacks tables is most likely
  // not the file meant (a Trac database given as the source): its columns
  // would only bury the tables in the message.
  std::vector<const TTableCheck*> present;
  bool sourceLacksTables = false, targetLacksTables = false;
  for (const TTableCheck& check : TableChecks()) {
    const bool found = check.inSource ? context.SourceHasTable(check.table)
                                      : context.Target().HasTable(check.table);
    if (found) {
      present.push_back(&check);
      continue;
    }
    context.Log().Append(check.missingLine);
    if (!check.needed) continue;
    note(check.inSource, {check.table}, true);
    (check.inSource ? sourceLacksTables : targetLacksTables) = true;
  }
  for (const TTableCheck* check : present) {
    if (check->columns.empty()) continue;
    if (check->inSource ? sourceLacksTables : targetLacksTables) continue;
    const std::string info = TableInfo(check->table);
    note(check->inSource,
         check->inSource ? MissingColumns(context.SourceQuery(info), check->table, check->columns)
                         : MissingColumns(TTargetRows(context.Target().RunQuery(info)),
                                          check->table, check->columns),
         false);
  }
  for (const TOptionalTable& optional : OptionalTargetTables()) {
    if (targetLacksTables || !context.Target().HasTable(optional.table)) continue;
    note(false,
         MissingColumns(TTargetRows(context.Target().RunQuery(TableInfo(optional.table))),
                        optional.table, optional.columns),
         false);
  }
  if (!tablesMissing && !columnsMissing) return;

  const char* what = !columnsMissing ? "Tables" : !tablesMissing ? "Columns" : "Tables and columns";
  std::string message = std::string(what) + " that the conversion needs are missing (";
  if (!missingInSource.empty()) message += "source: " + Listed(missingInSource);
  if (!missingInSource.empty() && !missingInTarget.empty()) message += "; ";
  if (!missingInTarget.empty()) message += "target: " + Listed(missingInTarget);
  throw EConversionError(message + "); nothing was changed");
}
