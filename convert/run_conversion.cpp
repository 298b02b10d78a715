#include "convert/run_conversion.h"

#include "convert/conversion_context.h"
#include "convert/custom_fields.h"
#include "convert/enums.h"
#include "convert/milestones.h"
#include "convert/permissions.h"
#include "convert/target_schema.h"
#include "convert/ticket_changes.h"
#include "convert/tickets.h"
#include "convert/users.h"
#include "convert/wiki.h"

namespace {

struct TTableCheck {
  bool inSource;
  const char* table;
  const char* missingLine;
};

constexpr TTableCheck kTableChecks[] = {
    {true, "config", "config input table not found"},
    {true, "enums", "enums input table not found"},
    {true, "user", "user input table not found"},
    {true, "ticket", "ticket input table not found"},
    {true, "tktchng", "tktchng input table not found"},
    {true, "chng", "chng input table not found"},
    {true, "xref", "xref input table not found"},
    {true, "wiki", "wiki input table not found"},
    {false, "enum", "enum output table not found"},
    {false, "component", "Component output table not found"},
    {false, "ticket", "Ticket output table not found"},
    {false, "ticket_change", "Ticket_change output table not found"},
    {false, "ticket_custom", "Ticket_custom output table not found"},
    {false, "wiki", "wiki output table not found"},
    {false, "milestone", "Milestone output table not found"},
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

void CheckTables(TConversionContext& context) {
  for (const TTableCheck& check : kTableChecks) {
    const bool present = check.inSource ? context.SourceHasTable(check.table)
                                        : context.Target().HasTable(check.table);
    if (!present) context.log.Append(check.missingLine);
  }
}

void ClearTarget(TConversionContext& context) {
  for (const char* statement : kClearingStatements) {
    context.RunUnit(statement);
  }
}

// Each step's writes are committed by the time the next step starts.
void ConvertAll(TConversionContext& context) {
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
  context.RunStep(ConvertTicketChanges);
  context.RunStep(ConvertWiki);
}

}  // namespace

void RunConversion(TLog& log, const TConversionSettings& settings) {
  TConversionContext context(log, settings);
  try {
    ConvertAll(context);
  } catch (...) {
    context.CloseDatabases();
    throw;
  }
  context.CloseDatabases();
  log.Append("Conversion Completed");
  log.Flush();
}
