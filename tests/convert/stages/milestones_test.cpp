#include <gtest/gtest.h>

#include "convert/conversion_error.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

const char* const kMilestoneRows = "SELECT name, due, completed, description FROM milestone;";

}  // namespace

// One source holding every kind of check-in; rows come back in the order of
// their check-in number, which decides which of two equal names wins. The
// markers '01' and ' 1' are stored as bytes (X'..'): the int column would
// turn their text into the number 1.
TEST(ConvertMilestones, ReleasesAndMilestonesOfTheCheckins) {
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

  ConvertMilestones(db.context(), db.notes);

  EXPECT_EQ(db.log.lines, TLines{"Milestones: 17 check-ins read, 8 milestones written"});
  EXPECT_EQ(db.notes.renamedMilestones, (std::vector<std::string>{"Two\nlines -> Two lines"}));
  EXPECT_EQ(db.Target(kMilestoneRows),
            (TRows{{"Version 2", "0", "1000", "Release of Version 2 by alice"},
                   {"Beta", "0", "1001", "Milestone Beta by bob on branch B1"},
                   {"Gamma", "0", "1002", "Milestone Gamma by carol on branch  B2 "},
                   {"Delta", "0", "1003", "Release of Delta by dave  "},
                   // ' Beta ' is named Beta, which the first check-in holds.
                   // Skipped for its marker before, so still free here.
                   {"Three", "0", "1012", "Milestone Three by gina"},
                   // A name on one line; the description keeps the message.
                   {"Two lines", "0", "1013", "Release of Two\nlines by hal"},
                   // Only the letters A to Z fold: Ä and ä are different names.
                   {"Ärger", "0", "1014", "Release of Ärger by ida"},
                   {"äRGER", "0", "1015", "Release of äRGER by ida"}}));
}

// Trac opens a milestone through its name in the address and in a form: a
// name of one line without control characters, compared as it is shown.
TEST(ConvertMilestones, NamesOnOneLineDecideWhatIsTheSame) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO chng VALUES (1, 1000, '', 1, 'ann', '', 'Release 1.0' || char(13, 10) ||
                             char(13, 10) || '  Fixes the gauge.' || char(13, 10));
    INSERT INTO chng VALUES (2, 1001, '', 1, 'ann', '', 'Tab' || char(9) || 'bed' || char(127));
    INSERT INTO chng VALUES (3, 1002, '', 2, 'ann', '', char(10) || 'Beta' || char(10));
    INSERT INTO chng VALUES (4, 1003, '', 2, 'ann', '', 'beta');
    INSERT INTO chng VALUES (5, 1004, '', 2, 'ann', '', char(13, 10, 9));
    INSERT INTO chng VALUES (6, 1005, '', 2, 'ann', '', 'Next' || X'C285' || 'line' || X'E280A8');
  )sql");

  ConvertMilestones(db.context(), db.notes);

  EXPECT_EQ(db.Target("SELECT name, description FROM milestone ORDER BY completed;"),
            (TRows{{"Release 1.0      Fixes the gauge.",
                    "Release of Release 1.0\r\n\r\n  Fixes the gauge.\r\n by ann"},
                   {"Tab bed", "Release of Tab\tbed\x7F by ann"},
                   {"Beta", "Milestone \nBeta\n by ann"},
                   {"Next line", "Milestone Next\xC2\x85line\xE2\x80\xA8 by ann"}}));
  EXPECT_EQ(db.notes.renamedMilestones.size(), 4u);
}

// A check-in dated after the run is a release still to come: due then, not
// completed, so that the roadmap shows it and tickets can be planned for it.
TEST(ConvertMilestones, DatesAfterTheRunArePlanned) {
  struct TCase {
    TTracTarget target;
    const char* scale;
  };
  for (const TCase& c : {TCase{TTracTarget::Old, ""}, TCase{TTracTarget::New, "000000"}}) {
    TStageOptions runAt2000000000;
    runAt2000000000.runTime = 2000000000;
    TStageDatabases db(c.target, R"sql(
      INSERT INTO chng VALUES (1, 1999999999, '', 1, 'ann', '', 'Done');
      INSERT INTO chng VALUES (2, 2000000000, '', 1, 'ann', '', 'Now');
      INSERT INTO chng VALUES (3, 2000000001, '', 2, 'ann', '', 'Planned');
    )sql",
                       "", runAt2000000000);

    ConvertMilestones(db.context(), db.notes);

    const std::string scale = c.scale;
    EXPECT_EQ(db.Target("SELECT name, due, completed FROM milestone ORDER BY name;"),
              (TRows{{"Done", "0", "1999999999" + scale},
                     {"Now", "0", "2000000000" + scale},
                     {"Planned", "2000000001" + scale, "0"}}));
  }
}

TEST(ConvertMilestones, DateThatIsNoWholeNumberStopsAtItsRow) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO chng VALUES (1, 1000, '', 1, 'alice', '', 'Version 1');
    INSERT INTO chng VALUES (2, 'soon', '', 1, 'alice', '', 'Version 2');
  )sql");

  const std::string failure =
      FailureOf<EDataError>([&] { ConvertMilestones(db.context(), db.notes); });
  EXPECT_TRUE(Contains(failure, "Error executing SQL")) << failure;
  EXPECT_TRUE(Contains(failure, "'soon'")) << failure;
  db.Close();
  EXPECT_EQ(db.Target("SELECT name FROM milestone;"), (TRows{{"Version 1"}}));
}

TEST(ConvertMilestones, CompletedInMicrosecondsOnNewTrac) {
  TStageDatabases db(TTracTarget::New, R"sql(
    INSERT INTO chng VALUES (1, 1700000000, '', 2, 'alice', '', 'Beta');
  )sql");

  ConvertMilestones(db.context(), db.notes);

  EXPECT_EQ(db.Target("SELECT due, completed FROM milestone;"), (TRows{{"0", "1700000000000000"}}));
}

TEST(ConvertMilestones, ScaledDateOutsideTheIntegerRangeFails) {
  TStageDatabases db(TTracTarget::New, R"sql(
    INSERT INTO chng VALUES (1, 9300000000000, '', 1, 'alice', '', 'Far future');
  )sql");

  const std::string failure =
      FailureOf<EDataError>([&] { ConvertMilestones(db.context(), db.notes); });
  EXPECT_TRUE(Contains(failure, "Error executing SQL")) << failure;
  EXPECT_TRUE(Contains(failure, "64-bit")) << failure;
  EXPECT_TRUE(db.Target(kMilestoneRows).empty());
}
