#include "convert/permissions.h"

#include "convert/conversion_context.h"

namespace {

// Trac refuses a second row of one user and action (UNIQUE), and a user's
// letters may well repeat a grant ("aas", "as", or "j" of an anonymous
// account that already has WIKI_VIEW); such a grant is already in place and
// is skipped.
const char* const kGrantOnce =
    "INSERT INTO permission (username, action) SELECT ?, ? WHERE NOT EXISTS "
    "(SELECT 1 FROM permission WHERE username = ? AND action = ?);";

struct TLetterAction {
  char letter;
  const char* action;
};

// Each capability letter's actions, in order of grant; any other character
// grants nothing. "a" and "s" both make an administrator, "d" and "w" both
// let a user change tickets.
constexpr TLetterAction kLetterActions[] = {
    {'a', "TRAC_ADMIN"}, {'s', "TRAC_ADMIN"},   {'d', "TICKET_MODIFY"}, {'w', "TICKET_MODIFY"},
    {'j', "WIKI_VIEW"},  {'k', "WIKI_CREATE"},  {'k', "WIKI_MODIFY"},   {'n', "TICKET_CREATE"},
    {'o', "FILE_VIEW"},  {'q', "REPORT_ADMIN"}, {'r', "TICKET_VIEW"},   {'r', "REPORT_VIEW"},
};

}  // namespace

void GrantPermission(TConversionContext& context, const std::string& user,
                     const std::string& action) {
  context.RunUnit(kGrantOnce, {TBoundValue::Text(user), TBoundValue::Text(action),
                               TBoundValue::Text(user), TBoundValue::Text(action)});
}

void GrantCapabilities(TConversionContext& context, const std::string& user,
                       const std::string& capabilities) {
  for (const char letter : capabilities) {
    for (const TLetterAction& entry : kLetterActions) {
      if (entry.letter == letter) GrantPermission(context, user, entry.action);
    }
  }
}
