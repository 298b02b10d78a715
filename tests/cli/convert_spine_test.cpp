#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/tracport_copy.h"
#include "tests/support/test_support.h"

// Runs that stop before the target is cleared, because a table that the run
// needs is missing: what they log, what they leave, how they end.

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
    "wiki input table not found\n"
    "attachment input table not found\n";

const char* const kTargetTablesMissing =
    "enum output table not found\n"
    "Component output table not found\n"
    "Ticket output table not found\n"
    "Ticket_change output table not found\n"
    "Ticket_custom output table not found\n"
    "wiki output table not found\n"
    "Milestone output table not found\n"
    "Version output table not found\n"
    "Permission output table not found\n"
    "Session_attribute output table not found\n"
    "Revision output table not found\n"
    "Node_change output table not found\n"
    "Attachment output table not found\n";

}  // namespace

// Without options the run uses devel.db and trac.db beside the executable,
// whatever the current directory. The source is opened read-only, so a
// missing one fails to open and creates nothing; the target is then never
// opened.
TEST(ConvertSpine, NeitherDefaultFileExists) {
  TTracportCopy tracport;
  TTempDir elsewhere;
  const TProcessResult result =
      RunProcess({tracport.exe(), "convert"}, "secret\n", elsewhere.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Failed to open database \"" + tracport.File("devel.db") +
                            "\" : unable to open database file (No such file or directory)\n");
  for (const char* name : {"devel.db", "trac.db"}) EXPECT_FALSE(tracport.Has(name)) << name;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// An empty source (a file, but no CVSTrac tables) and no target: SQLite
// creates the target empty, and the run stops at the first clearing.
TEST(ConvertSpine, EmptySourceAndNoDefaultTarget) {
  TTracportCopy tracport;
  TTempDir elsewhere;
  WriteFile(tracport.File("devel.db"), "");
  const TProcessResult result =
      RunProcess({tracport.exe(), "convert"}, "secret\n", elsewhere.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, std::string(kSourceTablesMissing) + kTargetTablesMissing);
  EXPECT_EQ(result.err,
            "Tables that the conversion needs are missing (source: config, enums, user, ticket, "
            "tktchng, chng, wiki; target: enum, component, ticket, ticket_change, ticket_custom, "
            "wiki, milestone, version, permission, session_attribute, revision, node_change, "
            "attachment); "
            "nothing was changed.\n");
  for (const char* name : {"devel.db", "trac.db"}) {
    ASSERT_TRUE(tracport.Has(name)) << name;
    EXPECT_EQ(std::filesystem::file_size(tracport.File(name)), 0u) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// A target without `milestone` is left exactly as it was; a table whose name
// differs only in letter case counts as present.
TEST(ConvertSpine, TargetWithoutMilestoneIsNotCleared) {
  TTempDir dir;
  BuildFixture(dir.File("devel.db"), "cvstrac-project.sql");
  BuildTracFixture(dir.File("trac.db"), "0.11");
  ExecSql(dir.File("trac.db"),
          "DROP TABLE milestone;"
          "ALTER TABLE ticket_change RENAME TO moved;"
          "ALTER TABLE moved RENAME TO TICKET_Change;"
          "INSERT INTO revision (rev, time, author, message) VALUES ('1', 0, 'a', 'm');");
  WriteFile(dir.File("pw"), "secret\r\n");
  const std::string before = ReadFile(dir.File("trac.db"));

  const TProcessResult result =
      RunTracport({"convert", "--source", dir.File("devel.db"), "--target", dir.File("trac.db"),
                   "--password-file", dir.File("pw")},
                  "", dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "Milestone output table not found\n");
  EXPECT_EQ(result.err,
            "Tables that the conversion needs are missing (target: milestone); nothing was "
            "changed.\n");

  const std::string target = dir.File("trac.db");
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("passwd")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Trac.ini.custom")));
}
