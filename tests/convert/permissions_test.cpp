#include "convert/permissions.h"

#include <gtest/gtest.h>

#include "db/sqlite_exception.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

TRows ActionsOf(const TStageDatabases& db, const std::string& user) {
  return db.Target("SELECT action FROM permission WHERE username = '" + user + "' ORDER BY rowid;");
}

TRows Actions(std::initializer_list<const char*> actions) {
  TRows rows;
  for (const char* action : actions) rows.push_back({action});
  return rows;
}

}  // namespace

// Grants follow the letters; "a" and "s" both grant TRAC_ADMIN, "d" and "w"
// both TICKET_MODIFY, and a repeated grant leaves one row.
TEST(GrantCapabilities, LettersGiveTheirActionsInOrder) {
  struct TCase {
    const char* capabilities;
    TRows actions;
  };
  const TCase cases[] = {
      {"as", Actions({"TRAC_ADMIN"})},
      {"sa", Actions({"TRAC_ADMIN"})},
      {"sxa", Actions({"TRAC_ADMIN"})},
      {"aas", Actions({"TRAC_ADMIN"})},
      {"wd", Actions({"TICKET_MODIFY"})},
      {"ad", Actions({"TRAC_ADMIN", "TICKET_MODIFY"})},
      {"rjk", Actions({"TICKET_VIEW", "REPORT_VIEW", "WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY"})},
      {"nqo", Actions({"TICKET_CREATE", "REPORT_ADMIN", "FILE_VIEW"})},
      {"rr", Actions({"TICKET_VIEW", "REPORT_VIEW"})},
      // CVSTrac's setup account.
      {"ainoprsw", Actions({"TRAC_ADMIN", "TICKET_CREATE", "FILE_VIEW", "TICKET_VIEW",
                            "REPORT_VIEW", "TICKET_MODIFY"})},
      {"A", {}},
      {"R", {}},
      {"bcefghilmptuvxyz", {}},
      {" ", {}},
      {"", {}},
  };
  TStageDatabases db(TTracTarget::Old, "");
  for (const TCase& c : cases) {
    const std::string user = std::string("user-") + c.capabilities;
    GrantCapabilities(db.context(), user, c.capabilities);
    EXPECT_EQ(ActionsOf(db, user), c.actions) << "capabilities '" << c.capabilities << "'";
  }
  EXPECT_FALSE(db.context().Target().InTransaction());
}

// Visitors may look at everything but write nothing: creating and changing
// tickets and wiki pages comes only from CVSTrac's own "anonymous" account.
TEST(GrantAnonymousPermissions, TwelveViewingActionsInOrderAndOnceOnASecondRun) {
  TStageDatabases db(TTracTarget::Old, "");
  const TRows expected =
      Actions({"LOG_VIEW", "FILE_VIEW", "WIKI_VIEW", "SEARCH_VIEW", "REPORT_VIEW",
               "REPORT_SQL_VIEW", "TICKET_VIEW", "BROWSER_VIEW", "TIMELINE_VIEW", "CHANGESET_VIEW",
               "ROADMAP_VIEW", "MILESTONE_VIEW"});

  GrantAnonymousPermissions(db.context());
  EXPECT_EQ(ActionsOf(db, "anonymous"), expected);

  GrantAnonymousPermissions(db.context());
  EXPECT_EQ(ActionsOf(db, "anonymous"), expected);
}

// Only the exact user and action count as granted: Trac's UNIQUE compares
// bytes.
TEST(GrantPermission, SkipsOnlyTheExactGrantAlreadyHeld) {
  TStageDatabases db(TTracTarget::Old, "",
                     "INSERT INTO permission VALUES ('anonymous', 'WIKI_VIEW');");

  GrantPermission(db.context(), "anonymous", "WIKI_VIEW");
  GrantPermission(db.context(), "anonymous", "wiki_view");
  GrantPermission(db.context(), "Anonymous", "WIKI_VIEW");

  EXPECT_EQ(
      db.Target("SELECT username, action FROM permission ORDER BY rowid;"),
      (TRows{{"anonymous", "WIKI_VIEW"}, {"anonymous", "wiki_view"}, {"Anonymous", "WIKI_VIEW"}}));
  EXPECT_FALSE(db.context().Target().InTransaction());
}

// Each grant is committed on its own: the grants before a refused one stay,
// none after it is tried.
TEST(GrantCapabilities, RefusedGrantStopsAfterTheEarlierOnes) {
  TStageDatabases db(TTracTarget::Old, "", R"sql(
    CREATE TRIGGER refuse BEFORE INSERT ON permission WHEN NEW.action = 'REPORT_VIEW'
    BEGIN SELECT RAISE(ABORT, 'refused by the target'); END;
  )sql");

  const std::string failure =
      FailureOf<ESQLiteException>([&] { GrantCapabilities(db.context(), "alice", "rj"); });
  EXPECT_TRUE(Contains(failure, "Error executing SQL statement")) << failure;
  EXPECT_TRUE(Contains(failure, "refused by the target")) << failure;
  db.Close();
  EXPECT_EQ(ActionsOf(db, "alice"), Actions({"TICKET_VIEW"}));
}
