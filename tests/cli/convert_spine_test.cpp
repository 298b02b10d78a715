#include <gtest/gtest.h>

#include <algorithm>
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

// Without options every command uses devel.db and trac.db of the current
// directory, never those beside the executable. No command creates a
// database: a missing one, named or default, is refused with exit 2 and its
// full path, and nothing appears anywhere.
TEST(ConvertSpine, DefaultDatabasesAreThoseOfTheCurrentDirectoryAndNeverCreated) {
  struct TCase {
    const char* name;
    std::vector<std::string> present;  // files made empty in the current directory
    std::vector<std::string> args;
    const char* missing;  // the file named as missing
    const char* role;
  };
  const std::vector<TCase> cases{
      {"convert, neither exists", {}, {"convert"}, "devel.db", "source"},
      {"convert, no target", {"devel.db"}, {"convert"}, "trac.db", "target"},
      {"dry run, no target", {"devel.db"}, {"convert", "--dry-run"}, "trac.db", "target"},
      {"convert, no source", {"trac.db"}, {"convert", "--target", "trac.db"}, "devel.db", "source"},
      {"test", {"devel.db"}, {"test"}, "trac.db", "target"},
      {"priorities", {"trac.db"}, {"priorities"}, "devel.db", "source"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy whose own folder holds both databases: they must not be used.
    TTracportCopy tracport;
    BuildFixture(tracport.File("devel.db"), "cvstrac-project.sql");
    BuildTracFixture(tracport.File("trac.db"), "0.11");
    TTempDir here;
    for (const std::string& name : c.present) WriteFile(here.File(name), "");
    std::vector<std::string> args{tracport.exe()};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const TProcessResult result = RunProcess(args, "secret\n", here.path());

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("tracport: ") + c.role + " database \"" +
                              here.File(c.missing) + "\" does not exist; nothing was opened.\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(here.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.present);
  }
}

// An empty source and an empty target (files, but no tables): the run
// reports every table missing and stops before it changes anything.
TEST(ConvertSpine, EmptyDefaultFilesInTheCurrentDirectory) {
  TTempDir here;
  WriteFile(here.File("devel.db"), "");
  WriteFile(here.File("trac.db"), "");
  const TProcessResult result = RunTracport({"convert", "-v"}, "secret\n", here.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, std::string(kSourceTablesMissing) + kTargetTablesMissing);
  EXPECT_EQ(result.err,
            "tracport: Tables that the conversion needs are missing (source: config, enums, user, "
            "ticket, tktchng, chng, wiki; target: enum, component, ticket, ticket_change, "
            "ticket_custom, wiki, milestone, version, permission, session_attribute, revision, "
            "node_change, attachment); nothing was changed.\n");
  for (const char* name : {"devel.db", "trac.db"}) {
    EXPECT_EQ(std::filesystem::file_size(here.File(name)), 0u) << name;
  }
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
            "tracport: Tables that the conversion needs are missing (target: milestone); nothing "
            "was changed.\n");

  const std::string target = dir.File("trac.db");
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("passwd")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Trac.ini.custom")));
}
