// What the stages that read a source table have in common, one table of
// cases each: an empty table, a missing column, a number that does not read.

#include <gtest/gtest.h>

#include <functional>

#include "convert/conversion_error.h"
#include "db/sqlite_exception.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

using TStage = std::function<void(TStageDatabases&)>;

const TStage kLabels = [](TStageDatabases& db) { ReadCustomFieldLabels(db.context(), db.notes); };
const TStage kEnums = [](TStageDatabases& db) { ConvertEnums(db.context()); };
const TStage kMilestones = [](TStageDatabases& db) { ConvertMilestones(db.context(), db.notes); };
const TStage kTickets = [](TStageDatabases& db) {
  // Without tickets there is no earliest time to hand on.
  EXPECT_EQ(ConvertTickets(db.context(), {}, {}, db.notes).EarliestTicketTime, "");
};
const TStage kChanges = [](TStageDatabases& db) {
  ConvertTicketChanges(db.context(), {}, {}, {}, db.notes);
};
const TStage kWiki = [](TStageDatabases& db) { ConvertWiki(db.context(), "", db.notes); };

}  // namespace

// An empty source table is counted and logged; without rows no column is
// looked up, so a table that lacks them all is fine.
TEST(StageTables, EmptyTableLogsZeroAndLooksUpNoColumn) {
  struct TCase {
    const char* name;
    TStage stage;
    const char* table;  // the source table, made with one column and no rows
    TLines log;
    const char* written;  // the target table the stage writes
  };
  const TCase cases[] = {
      {"enums",
       kEnums,
       "enums",
       {"Ticket types, statuses and components: 0 read, 0 types, 0 statuses and 0 components "
        "written"},
       "enum"},
      {"milestones", kMilestones, "chng", {"Milestones: 0 check-ins read"}, "milestone"},
      {"tickets",
       kTickets,
       "ticket",
       {"Tickets: 0 read, 0 written with their custom values, 0 versions"},
       "ticket"},
      {"ticket changes", kChanges, "tktchng", {"Ticket changes: 0 read"}, "ticket_change"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStageDatabases db(TTracTarget::Old, std::string("DROP TABLE ") + c.table + "; CREATE TABLE " +
                                             c.table + "(only integer);");

    c.stage(db);

    EXPECT_EQ(db.log.lines, c.log);
    EXPECT_EQ(db.Target(std::string("SELECT count(*) FROM ") + c.written + ";"), (TRows{{"0"}}));
  }
}

// A column the stage reads stops it before it writes anything, at its
// first row, even a row it would skip.
TEST(StageTables, MissingColumnStopsBeforeAnyRowIsWritten) {
  struct TCase {
    const char* name;
    TStage stage;
    const char* source;  // the source table without the column, and one row
    const char* missing;
    TLines log;
    const char* written;  // the target table the stage writes, or null
  };
  const TCase cases[] = {
      {"custom field labels",
       kLabels,
       R"sql(
        DROP TABLE config;
        CREATE TABLE config(name text primary key);
        INSERT INTO config VALUES ('extra1_name');
      )sql",
       "value",
       {},
       nullptr},
      {"milestones",
       kMilestones,
       R"sql(
        DROP TABLE chng;
        CREATE TABLE chng(cn integer primary key, date int, milestone int, user text, message text);
        INSERT INTO chng VALUES (1, 1000, 1, 'alice', 'Version 1');
      )sql",
       "branch",
       {},
       "milestone"},
      // The columns of all five slots are read, labelled or not.
      {"tickets without custom fields",
       kTickets,
       R"sql(
        CREATE TABLE narrow AS SELECT tn, type, status, origtime, changetime, version, assignedto,
          severity, priority, subsystem, owner, title, contact, extra1, extra2, extra3, extra4,
          description, remarks FROM ticket;
        DROP TABLE ticket;
        ALTER TABLE narrow RENAME TO ticket;
        INSERT INTO ticket (tn, origtime, changetime) VALUES (1, 1000, 2000);
      )sql",
       "extra5",
       {},
       "ticket"},
      {"ticket changes",
       kChanges,
       R"sql(
        DROP TABLE tktchng;
        CREATE TABLE tktchng(tn int, user text, chngtime int, fieldid text, oldval text);
        INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new');
      )sql",
       "newval",
       {},
       "ticket_change"},
      // A revision without an author is skipped, after its columns are read.
      {"wiki",
       kWiki,
       R"sql(
        DROP TABLE wiki;
        CREATE TABLE wiki(name text, invtime int, who text, ipaddr text, text clob);
        INSERT INTO wiki VALUES ('A', -1, '', '', 'no author');
      )sql",
       "locked",
       {},
       "wiki"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStageDatabases db(TTracTarget::Old, c.source);

    EXPECT_EQ(FailureOf<ESQLiteException>([&] { c.stage(db); }),
              std::string("Field not found in dataset: ") + c.missing);

    EXPECT_EQ(db.log.lines, c.log);
    if (c.written != nullptr) {
      EXPECT_EQ(db.Target(std::string("SELECT count(*) FROM ") + c.written + ";"), (TRows{{"0"}}));
    }
  }
}

// A number that goes into the target as one, but reads as none or leaves
// the 64-bit range once scaled to the target's unit, stops the stage at its
// row as a failure of the statement it was headed for; what was written
// before it stays.
TEST(StageTables, NumberThatDoesNotReadStopsAtItsRow) {
  struct TCase {
    const char* name;
    TTracTarget target;
    TStage stage;
    std::string source;
    const char* reason;  // part of the message after "Error executing SQL"
    std::size_t logLines;
    const char* kept;  // what stays in the target
    TRows keptRows;
  };
  const auto change = [](const std::string& tnAndTime) {
    return "INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'o', 'n');"
           "INSERT INTO tktchng VALUES (" +
           tnAndTime + ", 'ann', 'type', '', '');";
  };
  const char* const milestones = "SELECT name FROM milestone;";
  const char* const tickets = "SELECT id FROM ticket;";
  const char* const changes = "SELECT ticket FROM ticket_change;";
  const char* const wiki = "SELECT name FROM wiki;";
  const TCase cases[] = {
      {"milestone date",
       TTracTarget::Old,
       kMilestones,
       "INSERT INTO chng VALUES (1, 1000, '', 1, 'alice', '', 'Version 1');"
       "INSERT INTO chng VALUES (2, 'soon', '', 1, 'alice', '', 'Version 2');",
       "'soon' is not a whole number",
       0,
       milestones,
       {{"Version 1"}}},
      {"milestone date in microseconds",
       TTracTarget::New,
       kMilestones,
       "INSERT INTO chng VALUES (1, 9300000000000, '', 1, 'alice', '', 'Far future');",
       "64-bit",
       0,
       milestones,
       {}},
      {"empty ticket time",
       TTracTarget::Old,
       kTickets,
       "INSERT INTO ticket (tn, origtime, changetime) VALUES (1, '', 1);",
       "not a whole number",
       0,
       tickets,
       {}},
      {"ticket time of words",
       TTracTarget::Old,
       kTickets,
       "INSERT INTO ticket (tn, origtime, changetime) VALUES (1, 'soon', 1);",
       "not a whole number",
       0,
       tickets,
       {}},
      {"ticket time in microseconds",
       TTracTarget::New,
       kTickets,
       "INSERT INTO ticket (tn, origtime, changetime) VALUES (1, 9300000000000, 1);",
       "64-bit",
       0,
       tickets,
       {}},
      // A change is logged before it is written.
      {"change of ticket 7a",
       TTracTarget::Old,
       kChanges,
       change("'7a', 100"),
       "not a whole number",
       2,
       changes,
       {{"1"}}},
      {"change time with a blank",
       TTracTarget::Old,
       kChanges,
       change("7, X'20313030'"),
       "not a whole number",
       2,
       changes,
       {{"1"}}},
      {"empty change time",
       TTracTarget::Old,
       kChanges,
       change("7, ''"),
       "not a whole number",
       2,
       changes,
       {{"1"}}},
      {"change time in microseconds",
       TTracTarget::New,
       kChanges,
       "INSERT INTO tktchng VALUES (1, 'ann', 9300000000000, 'status', 'o', 'n');",
       "64-bit",
       1,
       changes,
       {}},
      {"empty revision time",
       TTracTarget::Old,
       kWiki,
       "INSERT INTO wiki VALUES ('A', '', 0, 'ann', '', '');",
       "not a whole number",
       0,
       wiki,
       {}},
      {"revision lock of words",
       TTracTarget::Old,
       kWiki,
       "INSERT INTO wiki VALUES ('A', -1, 'yes', 'ann', '', '');",
       "not a whole number",
       0,
       wiki,
       {}},
      {"revision time in microseconds",
       TTracTarget::New,
       kWiki,
       "INSERT INTO wiki VALUES ('A', -9300000000000, 0, 'ann', '', '');",
       "64-bit",
       0,
       wiki,
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStageDatabases db(c.target, c.source);

    const std::string failure = FailureOf<EDataError>([&] { c.stage(db); });

    EXPECT_TRUE(Contains(failure, "Error executing SQL \"")) << failure;
    EXPECT_TRUE(Contains(failure, c.reason)) << failure;
    EXPECT_EQ(db.log.lines.size(), c.logLines);
    db.Close();
    EXPECT_EQ(db.Target(c.kept), c.keptRows);
  }
}
