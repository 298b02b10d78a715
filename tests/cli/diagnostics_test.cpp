/*
 * Tests the diagnostic commands of tracport: "test" reports the kinds of the first five columns of
 * the first ticket row, "priorities" prints a count and at most nine distinct values, and "md5"
 * prints a digest twice. CheckCases runs each table case against its own database. It builds the
 * database in a fresh temporary directory from SQL or a fixture, then runs tracport with the
 * command, the option and the database path. It then compares the exit code, stdout and stderr
 * exactly and checks that the file's bytes are unchanged. The last two tests run a copied
 * executable to see which directory's databases it uses or creates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/tracport_copy.h"
#include "tests/support/test_support.h"

namespace {

// One table case: `name` labels failures through SCOPED_TRACE, and `out` and `err` must match
// exactly, trailing newlines included.
struct TDiagnosticCase {
  const char* name;
  std::string sql;  // builds the database; empty: tests/fixtures/`fixture` instead
  std::string fixture;
  int exitCode;
  std::string out;
  std::string err;
};

// Runs `command` with `option` naming a database built for each case.
void CheckCases(const std::string& command, const std::string& option,
                const std::vector<TDiagnosticCase>& cases) {
  for (const TDiagnosticCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory per case, so no case sees an earlier case's database; it is also the
    // working directory of the run.
    TTempDir dir;
    const std::string db = dir.File("case.db");
    if (c.fixture.empty()) {
      ExecSql(db, c.sql);
    } else {
      BuildFixture(db, c.fixture);
    }
    // Raw bytes taken before the run, so that the final check catches any write, even one that
    // leaves the rows alike.
    const std::string before = ReadFile(db);
    const TProcessResult result = RunTracport({command, option, db}, "", dir.path());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadFile(db), before) << "a diagnostic changed the database";
  }
}

}  // namespace

// SQLite reports the six standard type names in upper case whatever case
// they were declared in; other declared types keep their case and so read as
// text. A NULL gives 0 whatever the column's kind.
TEST(TestCommand, KindsOfTheFirstFiveColumnsOfTheFirstRow) {
  // In the first case the first row (1, 2.5, 't', x'00', NULL) yields "1 2 3 4 0": integer, real,
  // text and blob read as 1 to 4 and the NULL as 0. The sixth column is never reported.
  CheckCases(
      "test", "--target",
      {
          {"standard types",
           "CREATE TABLE ticket (id INTEGER, score REAL, title TEXT, data BLOB, done BOOLEAN,"
           " more TEXT);"
           "INSERT INTO ticket VALUES (1, 2.5, 't', x'00', NULL, 'x');"
           "INSERT INTO ticket VALUES (2, NULL, NULL, NULL, 1, NULL);",
           "", 0, "1 2 3 4 0\n", ""},
          {"lower-case and other types",
           "CREATE TABLE ticket (a numeric, b boolean, c varchar(10), d real, e int);"
           "INSERT INTO ticket VALUES (1, 1, 'x', NULL, 7);",
           "", 0, "3 3 3 0 3\n", ""},
          {"no declared types",
           "CREATE TABLE ticket (a, b, c, d, e);"
           "INSERT INTO ticket VALUES (1, 1.5, 'x', x'01', NULL);",
           "", 0, "1 2 3 4 0\n", ""},
          {"a ticket table without rows", "", "trac-0.11-schema.sql", 0,
           "Ticket output table has no rows: no column kinds to show\n", ""},
          {"fewer than five columns",
           "CREATE TABLE Ticket (id INTEGER, summary TEXT, time INTEGER);"
           "INSERT INTO Ticket VALUES (1, 's', 2);",
           "", 0, "Ticket output table has 3 columns: column kinds need at least 5\n", ""},
          {"no ticket table", "CREATE TABLE other (a);", "", 1, "Ticket output table not found\n",
           "tracport: Error executing SQL \"SELECT * FROM ticket\" : no such table: ticket.\n"},
      });
}

TEST(ShowPrioritiesCommand, CountThenAtMostNineValues) {
  // With twelve distinct priorities the output is the count 12, then only p01 to p09 in sorted
  // order; the repeated p03 and p12 count once. In the NULL case the NULL group is counted and is
  // printed first as an empty line.
  CheckCases(
      "priorities", "--source",
      {
          {"twelve priorities",
           "CREATE TABLE ticket (tn integer, priority text);"
           "INSERT INTO ticket VALUES (1, 'p12'), (2, 'p03'), (3, 'p07'), (4, 'p01'), (5, 'p11'),"
           " (6, 'p05'), (7, 'p09'), (8, 'p02'), (9, 'p10'), (10, 'p04'), (11, 'p06'),"
           " (12, 'p08'), (13, 'p03'), (14, 'p12');",
           "", 0, "12\np01\np02\np03\np04\np05\np06\np07\np08\np09\n", ""},
          {"no tickets", "CREATE TABLE ticket (tn integer, priority text);", "", 0, "0\n", ""},
          {"a NULL priority logs an empty line",
           "CREATE TABLE ticket (tn integer, priority text);"
           "INSERT INTO ticket VALUES (1, 'High'), (2, NULL), (3, 2), (4, NULL);",
           "", 0, "3\n\n2\nHigh\n", ""},
          {"a CVSTrac project", "", "cvstrac-project.sql", 0, "5\n1\n2\n3\n4\n5\n", ""},
          {"no ticket table", "CREATE TABLE other (a);", "", 1, "ticket input table not found\n",
           "tracport: Error executing SQL \"SELECT priority FROM ticket GROUP BY priority\" : "
           "no such table: ticket.\n"},
      });
}

TEST(Md5TestCommand, TwoEqualDigestsAndNoDatabase) {
  TTracportCopy tracport;
  const TProcessResult result = tracport.Run({"md5"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  // 66 bytes are two 32-character digests, each followed by a newline.
  ASSERT_EQ(result.out.size(), 66u) << result.out;
  const std::string expected = result.out.substr(0, 32);
  // The digest must be upper-case hexadecimal only.
  EXPECT_EQ(expected.find_first_not_of("0123456789ABCDEF"), std::string::npos) << expected;
  EXPECT_EQ(result.out, expected + "\n" + expected + "\n");
  // Computing a digest must not create either default database beside the copied executable.
  EXPECT_FALSE(tracport.Has("devel.db"));
  EXPECT_FALSE(tracport.Has("trac.db"));
}

// Without options the diagnostics use the databases of the current
// directory, not those beside the executable.
TEST(DiagnosticDefaults, DatabasesOfTheCurrentDirectory) {
  // Both directories hold a trac.db and a devel.db with different contents, so the output shows
  // which pair was read. The current directory's extra ticket row and its single 'Here' priority
  // tell it apart from the fixtures beside the executable.
  TTracportCopy tracport;
  BuildTracFixture(tracport.File("trac.db"), "0.11");
  BuildFixture(tracport.File("devel.db"), "cvstrac-project.sql");
  TTempDir here;
  BuildTracFixture(here.File("trac.db"), "0.11");
  ExecSql(here.File("trac.db"), "INSERT INTO ticket (id, time) VALUES (7, 100);");
  ExecSql(here.File("devel.db"),
          "CREATE TABLE ticket (priority TEXT); INSERT INTO ticket "
          "VALUES ('Here');");

  // No option is given and the working directory is `here`, so only the defaults pick the
  // databases.
  const TProcessResult test = RunProcess({tracport.exe(), "test"}, "", here.path());
  EXPECT_EQ(test.exitCode, 0) << test.err;
  EXPECT_EQ(test.out, "1 0 1 0 0\n");

  const TProcessResult priorities = RunProcess({tracport.exe(), "priorities"}, "", here.path());
  EXPECT_EQ(priorities.exitCode, 0) << priorities.err;
  EXPECT_EQ(priorities.out, "1\nHere\n");
}
