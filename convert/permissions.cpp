#include "convert/permissions.h"

#include <vector>

#include "convert/conversion_context.h"

namespace {

// Trac refuses a second row of one user and action (UNIQUE), and a user's
// letters may well repeat a grant ("aas", or "j" of an anonymous account that
// already has WIKI_VIEW); such a grant is already in place and is skipped.
const char* const kGrantOnce =
    "INSERT INTO permission (username, action) SELECT ?, ? WHERE NOT EXISTS "
    "(SELECT 1 FROM permission WHERE username = ? AND action = ?);";

// What every visitor may look at. Writing (tickets, wiki pages) is granted
// only as CVSTrac allowed it: through the capabilities of its own
// "anonymous" account, which the user stage converts like any other.
constexpr const char* kAnonymousActions[] = {
    "LOG_VIEW",      "FILE_VIEW",       "WIKI_VIEW",    "SEARCH_VIEW",
    "REPORT_VIEW",   "REPORT_SQL_VIEW", "TICKET_VIEW",  "BROWSER_VIEW",
    "TIMELINE_VIEW", "CHANGESET_VIEW",  "ROADMAP_VIEW", "MILESTONE_VIEW",
};

struct TLetterAction {
  char letter;
  const char* action;
};

// The capability letters that stand alone, a letter's actions in order of
// grant; "a"/"s" and "d"/"w" are pairs and handled apart. Any other
// character grants nothing.
constexpr TLetterAction kLetterActions[] = {
    {'j', "WIKI_VIEW"}, {'k', "WIKI_CREATE"},  {'k', "WIKI_MODIFY"}, {'n', "TICKET_CREATE"},
    {'o', "FILE_VIEW"}, {'q', "REPORT_ADMIN"}, {'r', "TICKET_VIEW"}, {'r', "REPORT_VIEW"},
};

void AddLetterActions(std::vector<const char*>& actions, char letter) {
  for (const TLetterAction& entry : kLetterActions) {
    if (entry.letter == letter) actions.push_back(entry.action);
  }
}

// Both letters of a pair count once for their first occurrences: blank
// them, then grant the pair's action.
void AddPairAction(std::vector<const char*>& actions, std::string& letters, char first, char second,
                   const char* action) {
  BlankLetter(letters, first);
  BlankLetter(letters, second);
  actions.push_back(action);
}

}  // namespace

void GrantPermission(TConversionContext& context, const std::string& user,
                     const std::string& action) {
  context.RunUnit(kGrantOnce, {TBoundValue::Text(user), TBoundValue::Text(action),
                               TBoundValue::Text(user), TBoundValue::Text(action)});
}

void GrantAnonymousPermissions(TConversionContext& context) {
  for (const char* action : kAnonymousActions) GrantPermission(context, "anonymous", action);
}

void BlankLetter(std::string& text, char letter) {
  const std::size_t position = text.find(letter);
  if (position != std::string::npos) text[position] = ' ';
}

std::vector<const char*> CapabilityActions(const std::string& capabilities) {
  std::vector<const char*> actions;
  std::string letters = capabilities;
  // Earlier rounds may blank letters further on, so each round looks at the
  // working copy as it is then.
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char letter = letters[i];
    if (letter == 'a' || letter == 's') {
      AddPairAction(actions, letters, 'a', 's', "TRAC_ADMIN");
    } else if (letter == 'd' || letter == 'w') {
      AddPairAction(actions, letters, 'd', 'w', "TICKET_MODIFY");
    } else {
      AddLetterActions(actions, letter);
    }
  }
  return actions;
}

void GrantCapabilities(TConversionContext& context, const std::string& user,
                       const std::string& capabilities) {
  for (const char* action : CapabilityActions(capabilities)) {
    GrantPermission(context, user, action);
  }
}
