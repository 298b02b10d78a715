// A second run over a target that a run converted before, or that a run
// left stopped halfway, starts over: it leaves the tables it fills, the log
// and the side files as a run on a fresh target leaves them, and numbers the
// source's wiki revisions on after those already there.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert/side_files.h"
#include "tests/support/conversion_folder.h"
#include "tests/support/test_support.h"

namespace {

const char* const kSecondRunPassword = "second run";

// The target tables a run fills; wiki apart, whose rows are not cleared.
const char* const kFilledTables[] = {
    "enum",    "component",  "ticket",    "ticket_custom",     "ticket_change",
    "version", "permission", "milestone", "session_attribute", "session"};

struct TProjectCase {
  std::string name;
  // Fills the folder's source and target.
  std::function<void(const TConversionFolder&)> build;
};

// What a run leaves: the rows of each table, sorted, and the side files.
struct TResult {
  std::map<std::string, TRows> tables;
  std::map<std::string, std::string> sideFiles;
  bool operator==(const TResult&) const = default;
};

TResult ResultIn(const TConversionFolder& folder, bool withWiki) {
  TResult result;
  std::vector<std::string> tables(std::begin(kFilledTables), std::end(kFilledTables));
  if (withWiki) tables.push_back("wiki");
  for (const std::string& table : tables) {
    TRows rows = folder.Target("SELECT * FROM " + table + ";");
    std::sort(rows.begin(), rows.end());
    result.tables[table] = rows;
  }
  for (const TSideFileKind& file : kSideFiles) {
    result.sideFiles[file.name] = ReadFile(folder.SideFile(file.name));
  }
  return result;
}

void PrintTo(const TResult& result, std::ostream* out) {
  for (const auto& [table, rows] : result.tables) *out << table << ": " << rows.size() << " rows; ";
}

// Revisions per page name.
std::map<std::string, long long> RevisionsIn(const TConversionFolder& folder) {
  std::map<std::string, long long> counts;
  for (const auto& row : folder.Target("SELECT name, count(*) FROM wiki GROUP BY name;")) {
    counts[row.at(0)] = std::stoll(row.at(1));
  }
  return counts;
}

std::vector<TProjectCase> Projects() {
  std::vector<TProjectCase> projects;
  for (const char* line : {"0.11", "1.6"}) {
    projects.push_back(
        {std::string("our project into Trac ") + line, [line](const TConversionFolder& folder) {
           BuildFixture(folder.source(), "cvstrac-project.sql");
           BuildTracFixture(folder.target(), line);
         }});
  }
  if (HaveSharedFixtures()) {
    for (const char* target :
         {"trac/trac-0.10-init.db", "trac/trac-0.11-init.db", "trac/trac-1.6-init.db"}) {
      projects.push_back(
          {std::string("the sample into ") + target, [target](const TConversionFolder& folder) {
             CopyFile(SharedFixture("cvstrac/sample.db"), folder.source());
             CopyFile(SharedFixture(target), folder.target());
           }});
    }
  }
  return projects;
}

// The log with the run's folder, where the closing report says the side
// files went, written as "{folder}": runs in two folders log alike.
std::string SecondRunLog(const TProcessResult& run, const TConversionFolder& folder) {
  std::string log = run.out;
  for (std::size_t at = log.find(folder.path()); at != std::string::npos;
       at = log.find(folder.path(), at)) {
    log.replace(at, folder.path().size(), "{folder}");
  }
  return log;
}

}  // namespace

TEST(SecondRun, EqualsAFreshOneOverACompletedOrAStoppedRun) {
  for (const TProjectCase& project : Projects()) {
    SCOPED_TRACE(project.name);
    TConversionFolder fresh(kSecondRunPassword);
    project.build(fresh);
    std::map<std::string, long long> ownPages = RevisionsIn(fresh);
    const TProcessResult freshRun = fresh.Run();
    ASSERT_EQ(freshRun.exitCode, 0) << freshRun.err;
    const TResult expected = ResultIn(fresh, true);

    // Over a completed run: every revision of the source a second time,
    // numbered on.
    TConversionFolder twice(kSecondRunPassword);
    project.build(twice);
    ASSERT_EQ(twice.Run().exitCode, 0);
    const TProcessResult second = twice.Run();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(SecondRunLog(second, twice), SecondRunLog(freshRun, fresh));
    EXPECT_EQ(ResultIn(twice, false), ResultIn(fresh, false));
    std::map<std::string, long long> expectedPages = RevisionsIn(fresh);
    for (auto& [name, count] : expectedPages) count += count - ownPages[name];
    EXPECT_EQ(RevisionsIn(twice), expectedPages);

    // Over a run stopped in the middle of the ticket changes, once the bad
    // row is mended: the stopped run's log is the start of the full one,
    // and the changes it stored come first.
    TConversionFolder mended(kSecondRunPassword);
    project.build(mended);
    const std::string lastChange = "(SELECT max(rowid) FROM tktchng)";
    const TRows original = QueryRows(
        mended.source(), "SELECT chngtime, fieldid FROM tktchng WHERE rowid = " + lastChange + ";");
    ExecSql(mended.source(),
            "UPDATE tktchng SET chngtime = 'abc' WHERE rowid = " + lastChange + ";");
    const TProcessResult stopped = mended.Run();
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(
        stopped.err,
        "tracport: Error executing SQL \"INSERT INTO ticket_change (ticket, time, author, field, "
        "oldvalue, newvalue) VALUES (?, ?, ?, ?, ?, ?);\" : 'abc' is not a whole number.\n");
    EXPECT_EQ(stopped.out, freshRun.out.substr(0, stopped.out.size()));
    const TRows stoppedChanges = mended.Target("SELECT * FROM ticket_change ORDER BY rowid;");
    const TRows allChanges = fresh.Target("SELECT * FROM ticket_change ORDER BY rowid;");
    ASSERT_LE(stoppedChanges.size(), allChanges.size());
    EXPECT_GE(stoppedChanges.size() + 1, allChanges.size());
    EXPECT_EQ(stoppedChanges, TRows(allChanges.begin(),
                                    allChanges.begin() + static_cast<long>(stoppedChanges.size())));

    ExecSql(mended.source(), "UPDATE tktchng SET chngtime = " + original[0][0] + ", fieldid = '" +
                                 original[0][1] + "' WHERE rowid = " + lastChange + ";");
    const TProcessResult completed = mended.Run();
    ASSERT_EQ(completed.exitCode, 0) << completed.err;
    EXPECT_EQ(SecondRunLog(completed, mended), SecondRunLog(freshRun, fresh));
    EXPECT_EQ(ResultIn(mended, true), expected);
  }
}
