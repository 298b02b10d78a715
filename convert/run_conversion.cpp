#include "convert/run_conversion.h"

#include <optional>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/custom_fields.h"
#include "convert/enums.h"
#include "convert/milestones.h"
#include "convert/permissions.h"
#include "convert/side_file.h"
#include "convert/target_schema.h"
#include "convert/temporary_folder.h"
#include "convert/ticket_changes.h"
#include "convert/tickets.h"
#include "convert/trac_admin_commands.h"
#include "convert/users.h"
#include "convert/wiki.h"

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

constexpr const char* kClearingStatements[] = {
    "DELETE FROM enum WHERE type = \"ticket_type\";",
    "DELETE FROM enum WHERE type = \"priority\";",
    "DELETE FROM enum WHERE type = \"severity\";",
    "DELETE FROM enum WHERE type = \"status\";",
    "DELETE FROM component;",
    "DELETE FROM ticket;",
    "DELETE FROM ticket_custom;",
    "DELETE FROM ticket_change;",
    "DELETE FROM version;",
    "DELETE FROM permission;",
    "DELETE FROM milestone;",
    "DELETE FROM revision;",
    "DELETE FROM node_change;",
};

// Logs every missing table; when a stage or the clearing step needs one of
// them, the run cannot complete, so it stops here, before anything changes
// (a wrong file given as the source would otherwise clear the target first).
void CheckTables(TConversionContext& context) {
  std::string missingInSource, missingInTarget;
  for (const TTableCheck& check : kTableChecks) {
    const bool present = check.inSource ? context.SourceHasTable(check.table)
                                        : context.Target().HasTable(check.table);
    if (present) continue;
    context.log.Append(check.missingLine);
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

// A planted link or folder under a side file's name is refused before the
// target changes, not halfway through the run.
void RequireReplaceableSideFiles(const TConversionSettings& settings) {
  for (const char* name : {kDeclarationsFile, kPasswordFile, kCommandsFile}) {
    RequireReplaceableSideFile(SideFilePath(settings, name));
  }
}

void ClearTarget(TConversionContext& context) {
  for (const char* statement : kClearingStatements) {
    context.RunUnit(statement);
  }
}

// Passes every line on and keeps the last one, which tells how far a run
// got when it stops.
class TLastLineLog : public TLog {
 public:
  explicit TLastLineLog(TLog& log) : log_(log) {}
  void Append(const std::string& line) override {
    log_.Append(line);
    last = line;
  }
  void Flush() override { log_.Flush(); }
  std::string last;

 private:
  TLog& log_;
};

// Each step's writes are committed by the time the next step starts.
void ConvertAll(TConversionContext& context) {
  RequireDistinctDatabases(context.settings);
  RequireReplaceableSideFiles(context.settings);
  context.OpenDatabases();
  CheckTables(context);
  ReadTargetSchema(context);
  context.RunStep(ClearTarget);
  context.RunStep(GrantAnonymousPermissions);
  context.RunStep(WriteFixedEnums);
  context.RunStep(ReadCustomFieldLabels);
  context.RunStep(WriteCustomFieldDeclarations);
  context.RunStep(ConvertUsers);
  context.RunStep(ConvertEnums);
  context.RunStep(ConvertMilestones);
  context.RunStep(ConvertTickets);
  context.RunStep(WriteTracAdminCommands);
  context.RunStep(ConvertTicketChanges);
  context.RunStep(ConvertWiki);
}

}  // namespace

void RunConversion(TLog& log, const TConversionSettings& settings, TRunSummary* summary) {
  TConversionSettings runSettings = settings;
  std::optional<TTemporaryFolder> dryRunFolder;
  if (settings.DryRun) {
    dryRunFolder.emplace("tracport-dry-run");
    runSettings.SideFileFolder = dryRunFolder->path();
  }
  TLastLineLog runLog(log);
  TConversionContext context(runLog, runSettings);
  try {
    ConvertAll(context);
  } catch (...) {
    context.CloseDatabases();
    if (summary != nullptr) {
      *summary = context.summary;
      if (summary->stoppedAt.empty()) {
        summary->stoppedAt = runLog.last.empty() ? "before its first log line"
                                                 : "after the log line \"" + runLog.last + "\"";
      }
    }
    throw;
  }
  context.CloseDatabases();
  if (summary != nullptr) *summary = context.summary;
  log.Append("Conversion Completed");
  log.Flush();
}
