// The checks before the target is cleared: every table and column that a
// stage reads or writes, in the source and in the target.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_error.h"
#include "convert/run_conversion.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

std::string CheckFailure(TStageDatabases& db) {
  return FailureOf<EConversionError>([&] { CheckTables(db.context()); });
}

}  // namespace

// Missing columns are named together, source and target, with the missing
// tables; a table the run only uses when it is there is checked then.
TEST(CheckTables, MissingColumnsAreNamedTogetherWithMissingTables) {
  struct TCase {
    const char* name;
    TTracTarget target;
    std::string source, targetSql;
    std::string message;  // empty: the check passes
  };
  const std::vector<TCase> cases{
      {"source ticket without remarks", TTracTarget::Old, "ALTER TABLE ticket DROP COLUMN remarks;",
       "",
       "Columns that the conversion needs are missing (source: ticket.remarks); nothing was "
       "changed"},
      {"target ticket without keywords", TTracTarget::Old, "",
       "ALTER TABLE ticket DROP COLUMN keywords;",
       "Columns that the conversion needs are missing (target: ticket.keywords); nothing was "
       "changed"},
      {"several in both, letter case aside", TTracTarget::New,
       "ALTER TABLE ticket DROP COLUMN remarks; ALTER TABLE wiki DROP COLUMN ipaddr;"
       "ALTER TABLE user RENAME COLUMN email TO EMAIL;",
       "ALTER TABLE ticket DROP COLUMN keywords; DROP INDEX session_last_visit_idx;"
       "ALTER TABLE session DROP COLUMN last_visit;",
       "Columns that the conversion needs are missing (source: ticket.remarks, wiki.ipaddr; "
       "target: ticket.keywords, session.last_visit); nothing was changed"},
      // A database without a table is named by its tables alone; the other
      // one by its columns.
      {"tables and columns", TTracTarget::Old,
       "DROP TABLE tktchng; ALTER TABLE enums DROP COLUMN color;",
       "ALTER TABLE component DROP COLUMN owner;",
       "Tables and columns that the conversion needs are missing (source: tktchng; target: "
       "component.owner); nothing was changed"},
      {"the new layout's wiki without ipnr, no session table", TTracTarget::Old, "",
       "DROP TABLE session; ALTER TABLE wiki DROP COLUMN ipnr;", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStageDatabases db(c.target, c.source, c.targetSql);
    EXPECT_EQ(CheckFailure(db), c.message);
  }
}

// The list of columns against the stages themselves: every column of our
// project and of a Trac database that the check lets go is dropped, and the
// whole run still completes on what is left. A column a stage reads or
// writes that the check does not know would stop it.
TEST(CheckTables, EveryColumnTheCheckLetsGoIsOneNoStageNeeds) {
  for (const char* line : {"0.11", "1.6"}) {
    SCOPED_TRACE(line);
    TTempDir dir;
    TConversionSettings settings;
    settings.SourcePath = dir.File("devel.db");
    settings.TargetPath = dir.File("trac.db");
    settings.SideFileFolder = dir.path();
    settings.InitialPassword = "pw";
    BuildFixture(settings.SourcePath, "cvstrac-project.sql");
    BuildTracFixture(settings.TargetPath, line);

    const auto checkPasses = [&] {
      TRecordingLog log;
      TConversionContext context(log, settings, 2000000000);
      context.OpenDatabases();
      return FailureOf<EConversionError>([&] { CheckTables(context); }).empty();
    };
    ASSERT_TRUE(checkPasses());
    int dropped = 0;
    for (const std::string& database : {settings.SourcePath, settings.TargetPath}) {
      for (const auto& table :
           QueryRows(database, "SELECT name FROM sqlite_master WHERE type = 'table';")) {
        for (const auto& column :
             QueryRows(database, "SELECT name FROM pragma_table_info('" + table[0] + "');")) {
          const std::string kept = database + ".kept";
          std::filesystem::copy_file(database, kept,
                                     std::filesystem::copy_options::overwrite_existing);
          // Keys and indexed columns cannot be dropped; they stay.
          const bool gone = FailureOf<std::exception>([&] {
                              ExecSql(database, "ALTER TABLE \"" + table[0] + "\" DROP COLUMN \"" +
                                                    column[0] + "\";");
                            }).empty();
          if (gone && checkPasses()) {
            ++dropped;
          } else {
            std::filesystem::copy_file(kept, database,
                                       std::filesystem::copy_options::overwrite_existing);
          }
        }
      }
    }
    EXPECT_GT(dropped, 10);

    TRecordingLog log;
    EXPECT_EQ(FailureOf<std::exception>([&] { RunConversion(log, settings); }), "");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "Conversion Completed");
  }
}
