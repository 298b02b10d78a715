#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/tracport_copy.h"
#include "tests/support/test_support.h"

// Runs that stop while the target is being cleared, before any stage has
// written a row: what they log, what they leave, how they end.

namespace {

using TRows = std::vector<std::vector<std::string>>;

const char* const kSourceTablesMissing =
    "config input table not found\n"
    "enums input table not found\n"
    "user input table not found\n"
    "ticket input table not found\n"
    "tktchng input table not found\n"
    "chng input table not found\n"
    "xref input table not found\n"
    "wiki input table not found\n";

const char* const kTargetTablesMissing =
    "enum output table not found\n"
    "Component output table not found\n"
    "Ticket output table not found\n"
    "Ticket_change output table not found\n"
    "Ticket_custom output table not found\n"
    "wiki output table not found\n"
    "Milestone output table not found\n";

}  // namespace

// Without options the run uses devel.db and trac.db beside the executable,
// whatever the current directory; SQLite creates both, empty.
TEST(ConvertSpine, NeitherDefaultFileExists) {
  TTracportCopy tracport;
  TTempDir elsewhere;
  const TProcessResult result =
      RunProcess({tracport.exe(), "convert"}, "secret\n", elsewhere.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, std::string(kSourceTablesMissing) + kTargetTablesMissing +
                            "Target database version unknown: times in seconds\n");
  EXPECT_EQ(result.err,
            "Error executing SQL \"DELETE FROM enum WHERE type = \"ticket_type\";\" : "
            "no such table: enum.\n");
  for (const char* name : {"devel.db", "trac.db"}) {
    ASSERT_TRUE(tracport.Has(name)) << name;
    EXPECT_EQ(std::filesystem::file_size(tracport.File(name)), 0u) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// A target without `milestone` is cleared up to the statement before it; a
// table whose name differs only in letter case counts as present.
TEST(ConvertSpine, TargetWithoutMilestoneStopsAtItsClearing) {
  TTempDir dir;
  BuildFixture(dir.File("devel.db"), "cvstrac-project.sql");
  BuildFixture(dir.File("trac.db"), "trac-0.11.sql");
  ExecSql(dir.File("trac.db"),
          "DROP TABLE milestone;"
          "ALTER TABLE ticket_change RENAME TO moved;"
          "ALTER TABLE moved RENAME TO TICKET_Change;"
          "INSERT INTO revision (rev, time, author, message) VALUES ('1', 0, 'a', 'm');");
  WriteFile(dir.File("pw"), "secret\r\n");

  const TProcessResult result =
      RunTracport({"convert", "--source", dir.File("devel.db"), "--target", dir.File("trac.db"),
                   "--password-file", dir.File("pw")},
                  "", dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "Milestone output table not found\n"
            "Target database version 21: times in seconds\n");
  EXPECT_EQ(result.err,
            "Error executing SQL \"DELETE FROM milestone;\" : no such table: milestone.\n");

  const std::string target = dir.File("trac.db");
  for (const char* table : {"component", "ticket", "version", "permission"}) {
    EXPECT_EQ(QueryRows(target, std::string("SELECT count(*) FROM ") + table), (TRows{{"0"}}))
        << table;
  }
  EXPECT_EQ(QueryRows(target, "SELECT DISTINCT type FROM enum ORDER BY type"),
            (TRows{{"resolution"}}));
  // The statements after the failing one did not run.
  EXPECT_EQ(QueryRows(target, "SELECT count(*) FROM revision"), (TRows{{"1"}}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("passwd")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Trac.ini.custom")));
}
