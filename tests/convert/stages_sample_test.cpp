// A whole run, every stage in the run's own order, on databases the real
// CVSTrac and Trac wrote, on both lines of Trac.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "convert/conversion_settings.h"
#include "convert/run_conversion.h"
#include "tests/convert/stage_databases.h"
#include "tests/support/test_support.h"

namespace {

struct TSampleCase {
  const char* target;
  std::int64_t scale;
  const char* schemaLine;  // what the run learns of the target
};

class StagesOnSample : public ::testing::TestWithParam<TSampleCase> {};

// H(A1) of each sample user with the password s3cret, worked out apart from
// the code under test.
const char* const kSamplePasswd =
    "setup:trac:1f5c0c80293ed4c075f760d9e5e5311f\n"
    "alice:trac:0424dc6672272bd0b556eabcefcf297e\n"
    "bob:trac:d33cff89e56f8468eeb4f026651151ed\n"
    "carol:trac:ce787249a1e6a6cf79a465d1f9972559\n"
    "dave:trac:b91bb020ad3df8e333d607c8fe4be857\n"
    "anonymous:trac:773c30ec1bac22d3c61c75ebc38ea83a\n";

}  // namespace

TEST_P(StagesOnSample, ConvertsEveryStage) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TTempDir dir;
  TCurrentDirectory cwd(dir.path());
  TConversionSettings settings;
  settings.SourcePath = dir.File("devel.db");
  settings.TargetPath = dir.File("trac.db");
  settings.InitialPassword = "s3cret";
  CopyFile(SharedFixture("cvstrac/sample.db"), settings.SourcePath);
  CopyFile(SharedFixture(GetParam().target), settings.TargetPath);
  const std::int64_t targetPages =
      std::stoll(QueryRows(settings.TargetPath, "SELECT count(*) FROM wiki;")[0][0]);
  TRecordingLog log;

  RunConversion(log, settings);

  const auto count = [&](const std::string& sql) {
    return QueryRows(settings.TargetPath, sql)[0][0];
  };
  ASSERT_GE(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], GetParam().schemaLine);
  EXPECT_EQ(log.lines[1], "Config: 12");
  EXPECT_EQ(log.lines[2], "Users: 6");
  EXPECT_EQ(log.lines[3], "Enums: 23");
  EXPECT_EQ(log.lines.back(), "Conversion Completed");
  EXPECT_EQ(
      ReadFile(dir.File("Trac.ini.custom")),
      "[ticket-custom]\r\nPlatform = text\r\nFound_In_Build = text\r\nCustomer_Ref = text\r\n");
  EXPECT_EQ(ReadFile(dir.File("passwd")), kSamplePasswd);
  struct stat status {};
  ASSERT_EQ(stat(dir.File("passwd").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  // The sample's anonymous account ("jnr") adds TICKET_CREATE to the twelve
  // fixed grants; the other five users' letters give 34 grants.
  EXPECT_EQ(count("SELECT count(*) FROM permission WHERE username = 'anonymous';"), "13");
  EXPECT_EQ(count("SELECT count(*) FROM permission;"), "47");
  EXPECT_EQ(count("SELECT count(*) FROM session_attribute WHERE authenticated = 1;"), "12");
  EXPECT_EQ(count("SELECT count(*) FROM session WHERE authenticated = 1 AND last_visit = 0;"), "6");
  EXPECT_EQ(
      QueryRows(settings.TargetPath,
                "SELECT type, count(*) FROM enum WHERE type IN "
                "('priority', 'severity', 'ticket_type', 'status') GROUP BY type ORDER BY type;"),
      (TRows{{"priority", "4"}, {"severity", "3"}, {"status", "8"}, {"ticket_type", "6"}}));
  EXPECT_EQ(count("SELECT count(*) FROM component WHERE owner = 'conversion';"), "5");
  // Three releases and four events, all named differently.
  EXPECT_EQ(count("SELECT count(*) FROM milestone;"), "7");
  EXPECT_EQ(count("SELECT count(*) FROM ticket;"), "20");
  EXPECT_EQ(count("SELECT count(*) FROM ticket_custom;"), "60");
  // 1.0, 1.1, 2.0 and one of 2.0B / 2.0b.
  EXPECT_EQ(count("SELECT count(*) FROM version;"), "4");
  // Every change but the one "derivedfrom".
  EXPECT_EQ(count("SELECT count(*) FROM ticket_change;"), "54");
  EXPECT_EQ(count("SELECT count(DISTINCT field) FROM ticket_change "
                  "WHERE field IN ('platform', 'found_in_build', 'customer_ref');"),
            "3");
  EXPECT_EQ(count("SELECT count(*) FROM wiki;"), std::to_string(targetPages + 41));
  EXPECT_EQ(count("SELECT min(time) FROM ticket;"), std::to_string(1740999600 * GetParam().scale));
  EXPECT_EQ(count("SELECT count(*) FROM wiki WHERE time < 1000000000;"), "0");
  // The pages the target came with are dated at the earliest ticket.
  EXPECT_EQ(count("SELECT count(*) FROM wiki WHERE time = " +
                  std::to_string(1740999600 * GetParam().scale) + ";"),
            std::to_string(targetPages));
}

INSTANTIATE_TEST_SUITE_P(
    Trac, StagesOnSample,
    ::testing::Values(TSampleCase{"trac/trac-0.11-init.db", 1,
                                  "Target database version 21: times in seconds"},
                      TSampleCase{"trac/trac-1.6-init.db", 1000000,
                                  "Target database version 45: times in microseconds"}),
    [](const ::testing::TestParamInfo<TSampleCase>& param) {
      return param.param.scale == 1 ? "Seconds" : "Microseconds";
    });
