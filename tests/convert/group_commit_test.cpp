// A run commits its units in batches. Whatever the size of a batch, a
// stopped run leaves the target and the log as committing every unit on its
// own leaves them; a commit that fails drops the units it would have stored
// together with their log lines.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "convert/conversion_context.h"
#include "db/sqlite_exception.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

// A stage with the inputs a run hands it: one custom field in slot 1.
using TStageFunction = void (*)(TConversionContext&, TRunSummary&);

void Tickets(TConversionContext& context, TRunSummary& notes) {
  ConvertTickets(context, Slots({{1, "due", "due"}}), {}, notes);
}
void Changes(TConversionContext& context, TRunSummary& notes) {
  ConvertTicketChanges(context, Slots({{1, "due", "due"}}), {}, {}, notes);
}
void Users(TConversionContext& context, TRunSummary&) { ConvertUsers(context); }
void Enums(TConversionContext& context, TRunSummary&) { ConvertEnums(context); }
void Milestones(TConversionContext& context, TRunSummary& notes) {
  ConvertMilestones(context, notes);
}
void Wiki(TConversionContext& context, TRunSummary& notes) { ConvertWiki(context, "", notes); }
// The wiki stage of a run whose earliest ticket was written at 100 s, so
// that it first dates the pages the target came with.
void WikiAfterTickets(TConversionContext& context, TRunSummary& notes) {
  ConvertWiki(context, "100", notes);
}

struct TStoppedStage {
  const char* name;
  TStageFunction stage;
  const char* source;
  const char* target;
  const char* kept;  // a query of what the stopped stage must leave
  TRows keptRows;
};

const TStoppedStage kStoppedStages[] = {
    {"ChangeTimeNoWholeNumber", Changes, R"sql(
      INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new', 'open');
      INSERT INTO tktchng VALUES (1, 'ann', 101, 'title', '', 'r');
      INSERT INTO tktchng VALUES (2, 'bob', 200, 'title', 'a', 'b');
      INSERT INTO tktchng VALUES (2, 'bob', 'abc', 'status', '', 'r');
      INSERT INTO tktchng VALUES (3, 'bob', 300, 'title', 'a', 'b');
    )sql",
     "", "SELECT ticket, time / 1000000 FROM ticket_change ORDER BY rowid;",
     TRows{{"1", "100"}, {"1", "101"}, {"2", "200"}}},
    {"ChangeTicketNoWholeNumber", Changes, R"sql(
      INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new', 'open');
      INSERT INTO tktchng VALUES (2, 'ann', 100, 'type', 'a', 'b');
      INSERT INTO tktchng VALUES ('7a', 'ann', 100, 'type', 'a', 'b');
      INSERT INTO tktchng VALUES (3, 'ann', 100, 'type', 'a', 'b');
    )sql",
     "", "SELECT ticket FROM ticket_change ORDER BY rowid;", TRows{{"1"}, {"2"}}},
    // A unit of one statement that the target refuses.
    {"RefusedChange", Changes, R"sql(
      INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new', 'open');
      INSERT INTO tktchng VALUES (2, 'bob', 200, 'type', 'a', 'b');
      INSERT INTO tktchng VALUES (3, 'cy', 300, 'title', 'a', 'b');
      INSERT INTO tktchng VALUES (4, 'dan', 400, 'title', 'a', 'b');
    )sql",
     "INSERT INTO ticket_change VALUES (3, 300000000, 'old', 'summary', '', '');",
     "SELECT ticket, author FROM ticket_change ORDER BY rowid;",
     TRows{{"3", "old"}, {"1", "ann"}, {"2", "bob"}}},
    // One statement refused at its second row: its first row is undone too.
    {"RefusedPageDate", WikiAfterTickets, R"sql(
      INSERT INTO wiki VALUES ('C', -300, 0, 'ann', '', 'c');
    )sql",
     R"sql(
      INSERT INTO wiki (name, version, time, author, text) VALUES ('A', 1, 5, 'trac', 'a');
      INSERT INTO wiki (name, version, time, author, text) VALUES ('B', 1, 5, 'trac', 'b');
      CREATE TRIGGER refuse_b BEFORE UPDATE ON wiki WHEN old.name = 'B'
        BEGIN SELECT RAISE(ABORT, 'page B stays'); END;
    )sql",
     "SELECT name, time FROM wiki ORDER BY rowid;", TRows{{"A", "5"}, {"B", "5"}}},
    {"RefusedTicket", Tickets, R"sql(
      INSERT INTO ticket (tn, origtime, changetime, version, extra1) VALUES (1, 10, 20, '1.0', 'x');
      INSERT INTO ticket (tn, origtime, changetime, version, extra1) VALUES (2, 10, 20, '2.0', 'y');
      INSERT INTO ticket (tn, origtime, changetime, version, extra1) VALUES (3, 10, 20, '3.0', 'z');
      INSERT INTO ticket (tn, origtime, changetime, version, extra1) VALUES (4, 10, 20, '4.0', 'w');
    )sql",
     "INSERT INTO ticket (id) VALUES (3);",
     "SELECT 'ticket', id FROM ticket UNION ALL SELECT 'version', name FROM version "
     "ORDER BY 1, 2;",
     TRows{{"ticket", "1"},
           {"ticket", "2"},
           {"ticket", "3"},
           {"version", "1.0"},
           {"version", "2.0"},
           {"version", "3.0"}}},
    {"RefusedCustomValue", Tickets, R"sql(
      INSERT INTO ticket (tn, origtime, changetime, extra1) VALUES (1, 10, 20, 'x');
      INSERT INTO ticket (tn, origtime, changetime, extra1) VALUES (2, 10, 20, 'y');
      INSERT INTO ticket (tn, origtime, changetime, extra1) VALUES (3, 10, 20, 'z');
    )sql",
     "INSERT INTO ticket_custom VALUES (2, 'due', 'taken');",
     "SELECT 'ticket', id FROM ticket UNION ALL SELECT ticket, value FROM ticket_custom;",
     TRows{{"ticket", "1"}, {"2", "taken"}, {"1", "x"}}},
    {"UserWithoutEmailColumn", Users, R"sql(
      DROP TABLE user;
      CREATE TABLE user(id text, name text, capabilities text);
      INSERT INTO user VALUES ('alice', 'Alice', 'r');
    )sql",
     "INSERT INTO session_attribute VALUES ('alice', 1, 'name', 'Old');",
     "SELECT * FROM session_attribute;", TRows{}},
    {"RefusedEnum", Enums, R"sql(
      INSERT INTO enums VALUES ('type', 1, 'code', '', '');
      INSERT INTO enums VALUES ('subsys', 2, 'core', 'Core', '');
      INSERT INTO enums VALUES ('status', 3, 'new', '', '');
      INSERT INTO enums VALUES ('type', 4, 'code', '', '');
      INSERT INTO enums VALUES ('type', 5, 'doc', '', '');
    )sql",
     "",
     "SELECT type, name FROM enum WHERE value > 0 UNION ALL SELECT 'component', name FROM "
     "component;",
     TRows{{"ticket_type", "code"}, {"status", "new"}, {"component", "Core"}}},
    {"MilestoneDateNoWholeNumber", Milestones, R"sql(
      INSERT INTO chng VALUES (1, 100, '', 1, 'ann', '', 'one');
      INSERT INTO chng VALUES (2, 200, '', 2, 'ann', '', 'two');
      INSERT INTO chng VALUES (3, 'soon', '', 1, 'ann', '', 'three');
      INSERT INTO chng VALUES (4, 400, '', 1, 'ann', '', 'four');
    )sql",
     "", "SELECT name FROM milestone ORDER BY rowid;", TRows{{"one"}, {"two"}}},
    {"WikiLockedNoWholeNumber", Wiki, R"sql(
      INSERT INTO wiki VALUES ('A', -100, 0, 'ann', '', 'a');
      INSERT INTO wiki VALUES ('B', -100, 0, 'ann', '', 'b');
      INSERT INTO wiki VALUES ('A', -200, 'yes', 'ann', '', 'a2');
      INSERT INTO wiki VALUES ('C', -100, 0, 'ann', '', 'c');
    )sql",
     "", "SELECT name, version FROM wiki ORDER BY rowid;", TRows{{"A", "1"}, {"B", "1"}}},
};

void PrintTo(const TStoppedStage& c, std::ostream* out) { *out << c.name; }

const char* const kWrittenTables[] = {
    "ticket",     "ticket_custom", "version",   "ticket_change", "session_attribute",
    "permission", "enum",          "component", "milestone",     "wiki"};

// Where a stage stopped: its failure, its log and every table it writes.
struct TOutcome {
  std::string failure;
  TLines log;
  std::vector<TRows> tables;
  TRows kept;

  bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& outcome, std::ostream* out) {
  *out << "failure: " << outcome.failure << "\nlog:";
  for (const std::string& line : outcome.log) *out << "\n  " << line;
  for (const TRows& rows : outcome.tables) {
    *out << "\ntable:";
    for (const auto& row : rows) {
      *out << "\n ";
      for (const std::string& value : row) *out << " [" << value << "]";
    }
  }
}

// Batches of `units` units, however long they take.
TStageOptions BatchesOf(int units) {
  TStageOptions options;
  options.batchLimits = {units, std::chrono::hours(1)};
  return options;
}

// Runs the stage on its own (every unit committed by itself) or, with a
// batch size, as a step of a run.
TOutcome RunStopped(const TStoppedStage& c, std::optional<int> batchUnits) {
  TStageDatabases db(TTracTarget::New, c.source, c.target,
                     batchUnits ? BatchesOf(*batchUnits) : TStageOptions{});
  db.settings().InitialPassword = "s3cret";
  TOutcome outcome;
  outcome.failure = FailureOf<std::exception>([&] {
    if (batchUnits) {
      db.context().RunStep(c.stage, db.notes);
    } else {
      c.stage(db.context(), db.notes);
    }
  });
  EXPECT_FALSE(db.context().Target().InTransaction());
  db.Close();
  outcome.log = db.log.lines;
  for (const char* table : kWrittenTables) {
    outcome.tables.push_back(db.Target(std::string("SELECT * FROM ") + table + " ORDER BY rowid;"));
  }
  outcome.kept = db.Target(c.kept);
  return outcome;
}

}  // namespace

class GroupCommitStoppedStage : public ::testing::TestWithParam<TStoppedStage> {};

TEST_P(GroupCommitStoppedStage, LeavesWhatUnitsCommittedOneByOneLeave) {
  const TOutcome alone = RunStopped(GetParam(), std::nullopt);
  ASSERT_FALSE(alone.failure.empty()) << "the case must stop the stage";
  EXPECT_EQ(alone.kept, GetParam().keptRows);
  for (int batchUnits : {1, 2, 3, 1000}) {
    EXPECT_EQ(RunStopped(GetParam(), batchUnits), alone) << "batches of " << batchUnits;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupCommitStoppedStage, ::testing::ValuesIn(kStoppedStages),
                         [](const ::testing::TestParamInfo<TStoppedStage>& param) {
                           return std::string(param.param.name);
                         });

// A deferred foreign key fails the COMMIT of the second batch: its two
// changes are neither stored nor logged, the first batch stays.
TEST(GroupCommit, FailedCommitDropsItsUnitsAndTheirLines) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new', 'open');
    INSERT INTO tktchng VALUES (1, 'ann', 200, 'status', 'open', 'fixed');
    INSERT INTO tktchng VALUES (2, 'ann', 300, 'status', 'new', 'open');
    INSERT INTO tktchng VALUES (1, 'ann', 400, 'status', 'fixed', 'closed');
    INSERT INTO tktchng VALUES (1, 'ann', 500, 'type', 'a', 'b');
  )sql",
                     R"sql(
    DROP TABLE ticket_change;
    CREATE TABLE ticket_change (
      ticket integer REFERENCES ticket (id) DEFERRABLE INITIALLY DEFERRED,
      time integer, author text, field text, oldvalue text, newvalue text,
      UNIQUE (ticket, time, field));
    INSERT INTO ticket (id) VALUES (1);
  )sql",
                     BatchesOf(2));
  db.context().Target().RunStatement("PRAGMA foreign_keys = ON;");

  EXPECT_EQ(FailureOf<ESQLiteException>([&] { db.context().RunStep(Changes, db.notes); }),
            "Error executing SQL statement \"COMMIT;\" : FOREIGN KEY constraint failed");

  EXPECT_FALSE(db.context().Target().InTransaction());
  EXPECT_EQ(db.log.lines, (TLines{"1 1 ann status", "2 1 ann status"}));
  EXPECT_EQ(db.Target("SELECT ticket, time FROM ticket_change ORDER BY rowid;"),
            (TRows{{"1", "100"}, {"1", "200"}}));
}

// A full disk makes SQLite end the whole transaction itself: the units of
// the batch before the failing one are lost with it, and so are their lines.
TEST(GroupCommit, TransactionEndedBySQLiteDropsTheBatchAndItsLines) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new', 'open');
    INSERT INTO tktchng VALUES (1, 'ann', 200, 'status', 'open', 'fixed');
    INSERT INTO tktchng VALUES (1, 'ann', 300, 'status', 'fixed', 'closed');
    INSERT INTO tktchng VALUES (1, 'ann', 400, 'type', 'a', hex(zeroblob(100000)));
  )sql",
                     "", BatchesOf(2));
  TSQLiteDatabase& target = db.context().Target();
  const std::string pages = target.RunQuery("PRAGMA page_count;").ColumnText(0);
  target.RunQuery("PRAGMA max_page_count = " + std::to_string(std::stoi(pages) + 2) + ";");

  const std::string failure =
      FailureOf<ESQLiteException>([&] { db.context().RunStep(Changes, db.notes); });

  EXPECT_TRUE(Contains(failure, "database or disk is full")) << failure;
  EXPECT_FALSE(target.InTransaction());
  EXPECT_EQ(db.log.lines, (TLines{"1 1 ann status", "2 1 ann status"}));
  EXPECT_EQ(db.Target("SELECT time FROM ticket_change ORDER BY rowid;"), (TRows{{"100"}, {"200"}}));
}

// Lines of a step wait for the commit that stores what they report; a step
// that completes shows them all.
TEST(GroupCommit, LinesOfAStepAreShownWithItsCommits) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO tktchng VALUES (1, 'ann', 100, 'status', 'new', 'open');
    INSERT INTO tktchng VALUES (1, 'ann', 200, 'status', 'open', 'fixed');
    INSERT INTO tktchng VALUES (1, 'ann', 300, 'status', 'fixed', 'closed');
  )sql",
                     "", BatchesOf(2));
  db.context().RunStep([&](TConversionContext& context) {
    context.Log().Append("step starts");
    EXPECT_TRUE(db.log.lines.empty());
    Changes(context, db.notes);
    context.Target();  // the writer has caught up with the stage
    // The third change waits in a batch of its own for the step's end.
    EXPECT_EQ(db.log.lines.size(), 3u);
    EXPECT_EQ(db.Target("SELECT count(*) FROM ticket_change;"), (TRows{{"2"}}));
  });
  EXPECT_EQ(db.log.lines,
            (TLines{"step starts", "1 1 ann status", "2 1 ann status", "3 1 ann status",
                    "Ticket changes: 3 read, 3 written, 0 left out"}));
  EXPECT_EQ(db.Target("SELECT count(*) FROM ticket_change;"), (TRows{{"3"}}));
}
