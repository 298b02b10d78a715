// A dry run that cannot make its copy of the target says that it could not,
// and predicts nothing of the real run.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "convert/conversion_error.h"
#include "convert/conversion_settings.h"
#include "convert/run_conversion.h"
#include "tests/support/test_support.h"

namespace {

// SQLite's memory bounded for as long as the object lives.
class TDryRunHeapLimit {
 public:
  explicit TDryRunHeapLimit(sqlite3_int64 bytes) { sqlite3_hard_heap_limit64(bytes); }
  ~TDryRunHeapLimit() { sqlite3_hard_heap_limit64(0); }
  TDryRunHeapLimit(const TDryRunHeapLimit&) = delete;
  TDryRunHeapLimit& operator=(const TDryRunHeapLimit&) = delete;
};

}  // namespace

// A target larger than the memory the dry run may take: the failure is the
// dry run's own, named as such, and the closing report draws no conclusion.
TEST(DryRunCopy, TargetThatDoesNotFitIntoMemoryIsTheDryRunsOwnFailure) {
  TTempDir dir;
  TConversionSettings settings;
  settings.SourcePath = dir.File("devel.db");
  settings.TargetPath = dir.File("trac.db");
  settings.SideFileFolder = dir.path();
  settings.InitialPassword = "s3cret";
  settings.DryRun = true;
  BuildFixture(settings.SourcePath, "cvstrac-project.sql");
  BuildTracFixture(settings.TargetPath, "1.6");
  ExecSql(settings.TargetPath,
          "CREATE TABLE pad (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
          "WHERE i < 4000) INSERT INTO pad SELECT zeroblob(4000) FROM n;");
  const std::string before = ReadFile(settings.TargetPath);

  TRecordingLog log;
  TRunSummary summary;
  std::string message;
  {
    TDryRunHeapLimit limit(8 << 20);
    message = FailureOf<EDryRunError>([&] { RunConversion(log, settings, &summary); });
  }
  EXPECT_EQ(message.rfind("The dry run could not copy the target into memory: Failed to copy "
                          "database \"" +
                              settings.TargetPath + "\" : out of memory",
                          0),
            0u)
      << message;
  EXPECT_EQ(ReadFile(settings.TargetPath), before);
  const std::string report = DryRunReport(summary, TDryRunEnd::CouldNotTell, "WINDOWS-1252");
  EXPECT_TRUE(Contains(report,
                       "\nThe dry run could not go on, for the reason above; it tells "
                       "nothing of whether the conversion would complete.\n"))
      << report;
  EXPECT_FALSE(Contains(report, "would stop")) << report;

  // With the memory it needs, the same dry run completes.
  log.lines.clear();
  RunConversion(log, settings, &summary);
  EXPECT_EQ(log.lines.back(), "Conversion Completed");
}
