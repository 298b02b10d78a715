#include "convert/conversion_context.h"
#include "convert/stages/stages.h"

namespace {

// A double-quoted word that names no column is read by SQLite as a text,
// so the first four remove the enum rows of that type.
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
    // Attachments of other kinds (milestones, reports) stay, like their parents.
    "DELETE FROM attachment WHERE type = 'ticket' OR type = 'wiki';",
};

}  // namespace

void ClearTarget(TConversionContext& context) {
  for (const char* statement : kClearingStatements) context.RunUnit(statement);
  context.Log().Append(
      "Cleared in Trac: tickets, their changes and custom values, ticket types, statuses, "
      "priorities, severities, components, versions, milestones, permissions, ticket and wiki "
      "attachments, the cached repository");
}
