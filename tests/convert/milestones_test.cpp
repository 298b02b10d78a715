/*
 * Runs ConvertMilestones on staged source check-ins and compares the target's milestone table and
 * the run's log with what each case expects. Each test builds a TStageDatabases from source SQL,
 * converts, then reads the log lines and the target rows. A failing run is caught as
 * ESQLiteException, and the test then checks what stayed in the target. The cases cover which
 * check-ins become milestones, how equal names clash, which missing column or bad value stops the
 * run, and how the completion date is scaled for the old and new Trac targets.
 */
#include "convert/milestones.h"

#include <gtest/gtest.h>

#include "db/sqlite_exception.h"
#include "tests/convert/stage_databases.h"

namespace {

// The four milestone columns the full checks compare, in the order each expected row lists them.
const char* const kMilestoneRows = "SELECT name, due, completed, description FROM milestone;";

}  // namespace

// One source holding every kind of check-in; rows come back in the order of
// their check-in number, which decides which of two equal names wins. The
// markers '01' and ' 1' are stored as bytes (X'..'): the int column would
// turn their text into the number 1.
TEST(ConvertMilestones, ReleasesAndMilestonesOfTheCheckins) {
  // Marker 1 makes a release and 2 a milestone that names its branch; 0, 3, '1a', the two byte
  // markers and NULL make nothing, and neither does a name made only of a blank and a tab.
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO chng VALUES (1, 1000, '', 1, 'alice', '', 'Version 2');
    INSERT INTO chng VALUES (2, 1001, 'B1', 2, 'bob', '', 'Beta');
    INSERT INTO chng VALUES (3, 1002, ' B2 ', 2, 'carol', '', 'Gamma');
    INSERT INTO chng VALUES (4, 1003, '  ', 1, 'dave', '', 'Delta');
    INSERT INTO chng VALUES (5, 1004, '', 0, 'erin', '', 'Plain check-in');
    INSERT INTO chng VALUES (6, 1005, '', X'3031', 'erin', '', 'Zero one');
    INSERT INTO chng VALUES (7, 1006, '', 3, 'erin', '', 'Three');
    INSERT INTO chng VALUES (17, 1016, '', '1a', 'erin', '', 'One a');
    INSERT INTO chng VALUES (8, 1007, '', X'2031', 'erin', '', 'Spaced one');
    INSERT INTO chng VALUES (9, 1008, '', NULL, 'erin', '', 'No marker');
    INSERT INTO chng VALUES (10, 1009, '', 1, 'frank', '', 'beta');
    INSERT INTO chng VALUES (11, 1010, '', 1, 'frank', '', ' Beta ');
    INSERT INTO chng VALUES (12, 1011, '', 2, 'gina', '', ' 	');
    INSERT INTO chng VALUES (13, 1012, '', 2, 'gina', '', 'Three');
    INSERT INTO chng VALUES (14, 1013, '', 1, 'hal', '', 'Two' || char(10) || 'lines');
    INSERT INTO chng VALUES (15, 1014, '', 1, 'ida', '', 'Ärger');
    INSERT INTO chng VALUES (16, 1015, '', 1, 'ida', '', 'äRGER');
  )sql");

  ConvertMilestones(db.context());

  // The count covers all 17 source rows, the skipped ones too.
  EXPECT_EQ(db.log.lines, TLines{"chng 17"});
  // due stays 0, and completed is the check-in date in seconds on the old target; 'beta' is
  // missing because 'Beta' came first, while ' Beta ' keeps its blanks and counts as a name of its
  // own.
  EXPECT_EQ(db.Target(kMilestoneRows),
            (TRows{{"Version 2", "0", "1000", "Release of Version 2 by alice"},
                   {"Beta", "0", "1001", "Milestone Beta by bob on branch B1"},
                   {"Gamma", "0", "1002", "Milestone Gamma by carol on branch  B2 "},
                   {"Delta", "0", "1003", "Release of Delta by dave  "},
                   {" Beta ", "0", "1010", "Release of  Beta  by frank"},
                   // Skipped for its marker before, so still free here.
                   {"Three", "0", "1012", "Milestone Three by gina"},
                   {"Two\nlines", "0", "1013", "Release of Two\nlines by hal"},
                   // Only the letters A to Z fold: Ä and ä are different names.
                   {"Ärger", "0", "1014", "Release of Ärger by ida"},
                   {"äRGER", "0", "1015", "Release of äRGER by ida"}}));
}

TEST(ConvertMilestones, EmptyTableLogsZeroAndLooksUpNoColumn) {
  // A chng of only cn and no rows: the branch, date and other columns are never looked up, so
  // their absence does not fail the run.
  TStageDatabases db(TTracTarget::Old, "DROP TABLE chng; CREATE TABLE chng(cn integer);");

  ConvertMilestones(db.context());

  EXPECT_EQ(db.log.lines, TLines{"chng 0"});
  EXPECT_TRUE(db.Target(kMilestoneRows).empty());
}

TEST(ConvertMilestones, MissingColumnStopsBeforeAnyRow) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    DROP TABLE chng;
    CREATE TABLE chng(cn integer primary key, date int, milestone int, user text, message text);
    INSERT INTO chng VALUES (1, 1000, 1, 'alice', 'Version 1');
  )sql");

  try {
    ConvertMilestones(db.context());
    FAIL() << "expected a failure";
  } catch (const ESQLiteException& e) {
    EXPECT_STREQ(e.what(), "Field not found in dataset: branch");
  }
  // The row count is logged before the missing branch column stops the run, and no milestone is
  // written.
  EXPECT_EQ(db.log.lines, TLines{"chng 1"});
  EXPECT_TRUE(db.Target(kMilestoneRows).empty());
}

TEST(ConvertMilestones, DateThatIsNoWholeNumberStopsAtItsRow) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO chng VALUES (1, 1000, '', 1, 'alice', '', 'Version 1');
    INSERT INTO chng VALUES (2, 'soon', '', 1, 'alice', '', 'Version 2');
  )sql");

  try {
    ConvertMilestones(db.context());
    FAIL() << "expected a failure";
  } catch (const ESQLiteException& e) {
    EXPECT_TRUE(Contains(e.what(), "Error executing SQL")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "'soon'")) << e.what();
  }
  // The first row, converted before 'soon' was reached, is still in the target after the stage is
  // closed.
  db.Close();
  EXPECT_EQ(db.Target("SELECT name FROM milestone;"), (TRows{{"Version 1"}}));
}

TEST(ConvertMilestones, CompletedInMicrosecondsOnNewTrac) {
  TStageDatabases db(TTracTarget::New, R"sql(
    INSERT INTO chng VALUES (1, 1700000000, '', 2, 'alice', '', 'Beta');
  )sql");

  ConvertMilestones(db.context());

  // 1700000000 seconds times 1000000 gives 1700000000000000 microseconds.
  EXPECT_EQ(db.Target("SELECT due, completed FROM milestone;"),
            (TRows{{"0", "1700000000000000"}}));
}

TEST(ConvertMilestones, ScaledDateOutsideTheIntegerRangeFails) {
  // 9300000000000 times 1000000 is 9.3e18, above the 64-bit maximum of about 9.22e18.
  TStageDatabases db(TTracTarget::New, R"sql(
    INSERT INTO chng VALUES (1, 9300000000000, '', 1, 'alice', '', 'Far future');
  )sql");

  try {
    ConvertMilestones(db.context());
    FAIL() << "expected a failure";
  } catch (const ESQLiteException& e) {
    EXPECT_TRUE(Contains(e.what(), "Error executing SQL")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "64-bit")) << e.what();
  }
  EXPECT_TRUE(db.Target(kMilestoneRows).empty());
}
