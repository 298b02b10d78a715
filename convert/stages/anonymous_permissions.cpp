#include <iterator>
#include <string>

#include "convert/conversion_context.h"
#include "convert/permissions.h"
#include "convert/stages/stages.h"

namespace {

// What every visitor may look at. Writing (tickets, wiki pages) is granted
// only as CVSTrac allowed it: through the capabilities of its own
// "anonymous" account, which the user stage converts like any other.
constexpr const char* kAnonymousActions[] = {
    "LOG_VIEW",      "FILE_VIEW",       "WIKI_VIEW",    "SEARCH_VIEW",
    "REPORT_VIEW",   "REPORT_SQL_VIEW", "TICKET_VIEW",  "BROWSER_VIEW",
    "TIMELINE_VIEW", "CHANGESET_VIEW",  "ROADMAP_VIEW", "MILESTONE_VIEW",
};

}  // namespace

void GrantAnonymousPermissions(TConversionContext& context) {
  for (const char* action : kAnonymousActions) GrantPermission(context, "anonymous", action);
  context.Log().Append("Permissions of anonymous visitors: " +
                       std::to_string(std::size(kAnonymousActions)) + " written, all viewing");
}
