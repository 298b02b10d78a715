// The whole run reads the source as one snapshot: another program writing
// it while the run goes changes nothing of what is converted.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "convert/conversion_settings.h"
#include "convert/run_conversion.h"
#include "tests/support/test_support.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Another program's write: tickets 900 to 909 with a change each, a new
// change of an existing ticket and a new wiki page. The result code of its
// COMMIT, which it does not wait for.
int WriteMore(const std::string& source) {
  sqlite3* db = nullptr;
  sqlite3_open(source.c_str(), &db);
  int rc = sqlite3_exec(db,
                        "BEGIN IMMEDIATE;"
                        "WITH RECURSIVE n(i) AS (SELECT 900 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< 909) INSERT INTO ticket (tn, type, status, origtime, changetime, title) "
                        "SELECT i, 'code', 'new', 1300000000, 1300000000, 'late' FROM n;"
                        "INSERT INTO tktchng SELECT tn, 'eve', 1300000001, 'status', 'new', 'open' "
                        "FROM ticket WHERE tn >= 900;"
                        "INSERT INTO tktchng SELECT min(tn), 'eve', 1300000002, 'title', 'a', 'b' "
                        "FROM ticket;"
                        "INSERT INTO wiki VALUES ('Late', -1300000000, 0, 'eve', '', 'late');",
                        nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// Writes into the source once the ticket stage is stored, as another
// program would between the steps of the run.
class TWritingLog : public TLog {
 public:
  explicit TWritingLog(std::string source) : source_(std::move(source)) {}
  void Append(const std::string& line) override {
    if (line.rfind("Tickets: ", 0) == 0 && commit < 0) commit = WriteMore(source_);
    last = line;
  }
  int commit = -1;
  std::string last;

 private:
  std::string source_;
};

}  // namespace

// With a write-ahead log the writer commits, and the run does not see it;
// with a rollback journal it cannot commit until the run has ended. Either
// way the target holds the source as it was when the run began.
TEST(Snapshot, AWriterDuringTheRunChangesNothingConverted) {
  for (const bool wal : {true, false}) {
    SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
    TTempDir dir;
    TConversionSettings settings;
    settings.SourcePath = dir.File("devel.db");
    settings.TargetPath = dir.File("trac.db");
    settings.SideFileFolder = dir.path();
    settings.InitialPassword = "pw";
    BuildFixture(settings.SourcePath, "cvstrac-project.sql");
    BuildTracFixture(settings.TargetPath, "1.6");
    if (wal) ExecSql(settings.SourcePath, "PRAGMA journal_mode = WAL;");
    const TRows changes = QueryRows(settings.SourcePath, "SELECT count(*) FROM tktchng;");

    TWritingLog log(settings.SourcePath);
    RunConversion(log, settings);

    EXPECT_EQ(log.last, "Conversion Completed");
    EXPECT_EQ(log.commit, wal ? SQLITE_OK : SQLITE_BUSY);
    EXPECT_EQ(QueryRows(settings.TargetPath, "SELECT count(*) FROM ticket_change;"), changes);
    EXPECT_EQ(QueryRows(settings.TargetPath,
                        "SELECT count(*) FROM ticket_change WHERE ticket NOT IN "
                        "(SELECT id FROM ticket) OR author = 'eve';"),
              (TRows{{"0"}}));
    EXPECT_EQ(QueryRows(settings.TargetPath, "SELECT count(*) FROM wiki WHERE author = 'eve';"),
              (TRows{{"0"}}));
  }
}
