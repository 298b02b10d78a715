#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/stages/stages.h"

namespace {

struct TTableCheck {
  bool inSource;
  const char* table;
  const char* missingLine;
  // Whether a stage or the clearing step uses the table; `xref` is only
  // looked for.
  bool needed = true;
};

constexpr TTableCheck kTableChecks[] = {
    {true, "config", "config input table not found"},
    {true, "enums", "enums input table not found"},
    {true, "user", "user input table not found"},
    {true, "ticket", "ticket input table not found"},
    {true, "tktchng", "tktchng input table not found"},
    {true, "chng", "chng input table not found"},
    {true, "xref", "xref input table not found", false},
    {true, "wiki", "wiki input table not found"},
    {false, "enum", "enum output table not found"},
    {false, "component", "Component output table not found"},
    {false, "ticket", "Ticket output table not found"},
    {false, "ticket_change", "Ticket_change output table not found"},
    {false, "ticket_custom", "Ticket_custom output table not found"},
    {false, "wiki", "wiki output table not found"},
    {false, "milestone", "Milestone output table not found"},
    // Cleared or written too; a target without them fails only later.
    {false, "version", "Version output table not found"},
    {false, "permission", "Permission output table not found"},
    {false, "session_attribute", "Session_attribute output table not found"},
    {false, "revision", "Revision output table not found"},
    {false, "node_change", "Node_change output table not found"},
};

}  // namespace

// A wrong file given as the source would otherwise clear the target first.
void CheckTables(TConversionContext& context) {
  std::string missingInSource, missingInTarget;
  for (const TTableCheck& check : kTableChecks) {
    const bool present = check.inSource ? context.SourceHasTable(check.table)
                                        : context.Target().HasTable(check.table);
    if (present) continue;
    context.Log().Append(check.missingLine);
    if (!check.needed) continue;
    std::string& list = check.inSource ? missingInSource : missingInTarget;
    list += (list.empty() ? "" : ", ") + std::string(check.table);
  }
  if (missingInSource.empty() && missingInTarget.empty()) return;
  std::string message = "Tables that the conversion needs are missing (";
  if (!missingInSource.empty()) message += "source: " + missingInSource;
  if (!missingInSource.empty() && !missingInTarget.empty()) message += "; ";
  if (!missingInTarget.empty()) message += "target: " + missingInTarget;
  throw EConversionError(message + "); nothing was changed");
}
