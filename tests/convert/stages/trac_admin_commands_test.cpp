#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/convert/stages/stage_databases.h"

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs the stage and gives the lines of the file it wrote.
std::vector<std::string> CommandLines(TStageDatabases& db, const TStatusList& statuses) {
  WriteTracAdminCommands(db.context(), {}, statuses, db.notes);
  std::istringstream file(ReadFile(db.File("trac-admin.commands")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Statuses become actions under names Trac takes for options; a status that
// Trac's transition syntax would change is left out and logged. Without
// "new", tickets start in the first status; without "closed", no action
// touches the resolution.
TEST(TracAdminCommands, StatusesTracCannotNameAndProjectsWithoutNewOrClosed) {
  TStageDatabases db(TTracTarget::New, "");
  TStatusList statuses;
  statuses.Add("Open", "Open; look at it");
  statuses.Add("needs info", "");
  statuses.Add("a,b", "");
  statuses.Add("leave", "Left alone");
  statuses.Add(" padded", "");
  statuses.Add("", "");

  const std::vector<std::string> lines = CommandLines(db, statuses);

  for (const char* line : {
           "config set ticket-workflow create '<none> -> Open'",
           "config set ticket-workflow open 'needs info,leave -> Open'",
           "config set ticket-workflow open.label 'Open; look at it'",
           "config set ticket-workflow needs_info 'Open,leave -> needs info'",
           "config set ticket-workflow needs_info.label 'needs info'",
           "config set ticket-workflow leave_2 'Open,needs info -> leave'",
           "config set ticket-workflow leave_2.label 'Left alone'",
           "config set ticket-workflow reassign '* -> *'",
           "config set ticket-workflow reassign.operations 'set_owner,leave_status'",
       }) {
    EXPECT_TRUE(Has(lines, line)) << line;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("_resolution"), std::string::npos) << line;
    EXPECT_EQ(line.find("a,b"), std::string::npos) << line;
  }
  EXPECT_EQ(db.log.lines,
            (TLines{"Status 'a,b' cannot be a state of Trac's workflow; Trac offers its tickets "
                    "only the reset action",
                    "Status ' padded' cannot be a state of Trac's workflow; Trac offers its "
                    "tickets only the reset action",
                    "Status '' cannot be a state of Trac's workflow; Trac offers its tickets only "
                    "the reset action",
                    "trac-admin.commands: 29 commands for custom fields, workflow and new-ticket "
                    "defaults"}));
  EXPECT_EQ(
      db.notes.renamedStatuses,
      (std::vector<std::string>{"Open -> open", "needs info -> needs_info", "leave -> leave_2"}));
}

// Both sections start empty, whatever an earlier run or Trac's defaults put
// there: each is made to exist (trac-admin refuses to remove a section it
// does not have) and then removed whole, before anything is written to it.
TEST(TracAdminCommands, SectionsAreRemovedWholeBeforeTheyAreWritten) {
  TStageDatabases db(TTracTarget::New, "");
  TStatusList statuses;
  statuses.Add("new", "");

  const std::vector<std::string> lines = CommandLines(db, statuses);

  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + 4),
      (std::vector<std::string>{
          "config set ticket-custom tracport_rewrites '1'", "config remove ticket-custom",
          "config set ticket-workflow tracport_rewrites '1'", "config remove ticket-workflow"}));
  for (std::size_t i = 4; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].starts_with("config remove")) << lines[i];
  }
}

// With no tickets, no types and no components, the defaults are the first
// fixed priority and severity, and empty where the project has no values.
TEST(TracAdminCommands, DefaultsOfAnEmptyProject) {
  TStageDatabases db(TTracTarget::New, "",
                     "INSERT INTO enum VALUES ('priority', 'Critical', '1', NULL);"
                     "INSERT INTO enum VALUES ('priority', 'High', '2', NULL);"
                     "INSERT INTO enum VALUES ('severity', 'Easy', '1', NULL);");

  const std::vector<std::string> lines = CommandLines(db, {});

  for (const char* line :
       {"config set ticket default_type ''", "config set ticket default_priority 'Critical'",
        "config set ticket default_severity 'Easy'", "config set ticket default_component ''",
        "config set ticket-workflow create '<none> -> new'"}) {
    EXPECT_TRUE(Has(lines, line)) << line;
  }
}

// CVSTrac's configured defaults win where they name one of its five levels
// or a status of the workflow; otherwise the most used value, and "new".
TEST(TracAdminCommands, ConfiguredDefaultsWhereTheyNameALevelOrStatus) {
  struct TCase {
    const char* priority;
    const char* severity;
    const char* initialState;
    const char* defaultSeverity;  // from CVSTrac's priority
    const char* defaultPriority;  // from CVSTrac's severity
    const char* created;
  };
  const TCase cases[] = {
      {"4", "5", "active", "Very Hard", "Negligible", "active"},
      {" 1", "$2", "new", "Easy", "High", "new"},
      {"9", "0", "gone", "Average", "Low", "new"},
      {"", "x", "", "Average", "Low", "new"},
  };
  for (const TCase& c : cases) {
    TStageDatabases db(TTracTarget::New,
                       std::string("INSERT INTO config VALUES ('dflt_priority', '") + c.priority +
                           "');INSERT INTO config VALUES ('dflt_severity', '" + c.severity +
                           "');INSERT INTO config VALUES ('initial_state', '" + c.initialState +
                           "');",
                       "INSERT INTO enum VALUES ('priority', 'High', '2', NULL);"
                       "INSERT INTO enum VALUES ('priority', 'Low', '3', NULL);"
                       "INSERT INTO enum VALUES ('severity', 'Average', '2', NULL);"
                       "INSERT INTO ticket (id, priority, severity) VALUES (1, 'Low', 'Average');");
    TStatusList statuses;
    statuses.Add("new", "");
    statuses.Add("active", "");

    const std::vector<std::string> lines = CommandLines(db, statuses);

    for (const std::string& line :
         {std::string("config set ticket default_severity '") + c.defaultSeverity + "'",
          std::string("config set ticket default_priority '") + c.defaultPriority + "'",
          std::string("config set ticket-workflow create '<none> -> ") + c.created + "'"}) {
      EXPECT_TRUE(Has(lines, line))
          << line << " for " << c.priority << "/" << c.severity << "/" << c.initialState;
    }
  }
}

// The run hands on the ticket stage's counts instead of counting the
// target's tickets again: both name the same defaults, ties broken by the
// order Trac lists the values in (severities here by their numbers, the
// components by name).
TEST(TracAdminCommands, DefaultsFromTheTicketStagesCountsAsFromTheTarget) {
  TStageDatabases db(TTracTarget::New,
                     "INSERT INTO ticket (tn, type, status, origtime, changetime, priority, "
                     "severity, subsystem) VALUES"
                     " (1, 'task', 'new', 1, 1, '1', '2', 'ui'),"
                     " (2, 'task', 'new', 1, 1, '4', '2', 'core'),"
                     " (3, 'task', 'new', 1, 1, '4', '3', NULL),"
                     " (4, 'defect', 'new', 1, 1, '1', '3', 'zzz');",
                     "INSERT INTO enum VALUES ('ticket_type', 'defect', '1', NULL),"
                     " ('ticket_type', 'task', '2', NULL), ('priority', 'Critical', '1', NULL),"
                     " ('priority', 'High', '2', NULL), ('priority', 'Low', '3', NULL),"
                     " ('severity', 'Easy', '2', NULL), ('severity', 'Very Hard', '1', NULL);"
                     "INSERT INTO component (name) VALUES ('zzz'), ('ui'), ('core');");
  TStatusList statuses;
  statuses.Add("new", "");
  const TConvertedTickets tickets = ConvertTickets(db.context(), {}, {}, db.notes);

  WriteTracAdminCommands(db.context(), {}, statuses, db.notes, &tickets.tallies);
  const std::string fromTheStage = ReadFile(db.File("trac-admin.commands"));
  const std::vector<std::string> fromTheTarget = CommandLines(db, statuses);

  for (const char* line :
       {"config set ticket default_type 'task'", "config set ticket default_priority 'High'",
        "config set ticket default_severity 'Very Hard'",
        "config set ticket default_component 'core'"}) {
    EXPECT_TRUE(Has(fromTheTarget, line)) << line;
  }
  std::string joined;
  for (const std::string& line : fromTheTarget) joined += line + "\n";
  EXPECT_EQ(fromTheStage, joined);
}
