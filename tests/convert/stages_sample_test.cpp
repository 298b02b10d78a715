// The milestone, ticket, ticket change and wiki stages one after the other
// on databases the real CVSTrac and Trac wrote, on both lines of Trac.

#include <gtest/gtest.h>

#include "convert/conversion_context.h"
#include "convert/milestones.h"
#include "convert/target_schema.h"
#include "convert/ticket_changes.h"
#include "convert/tickets.h"
#include "convert/wiki.h"
#include "tests/support/test_support.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

struct TSampleCase {
  const char* target;
  std::int64_t scale;
};

class StagesOnSample : public ::testing::TestWithParam<TSampleCase> {};

// What the clearing step leaves of the tables these stages write.
const char* const kClearedTables =
    "DELETE FROM ticket; DELETE FROM ticket_custom; DELETE FROM ticket_change;"
    "DELETE FROM version; DELETE FROM milestone;";

}  // namespace

TEST_P(StagesOnSample, ConvertsEveryTicketChangeAndRevision) {
  TTempDir dir;
  TConversionSettings settings;
  settings.SourcePath = dir.File("devel.db");
  settings.TargetPath = dir.File("trac.db");
  CopyFile(SharedFixture("cvstrac/sample.db"), settings.SourcePath);
  CopyFile(SharedFixture(GetParam().target), settings.TargetPath);
  ExecSql(settings.TargetPath, kClearedTables);
  const std::int64_t targetPages = std::stoll(QueryRows(settings.TargetPath,
                                                        "SELECT count(*) FROM wiki;")[0][0]);
  TRecordingLog log;
  {
    TConversionContext context(log, settings);
    context.OpenDatabases();
    ReadTargetSchema(context);
    ASSERT_EQ(context.targetSchema.TimeScale(), GetParam().scale);
    // As the custom field stage leaves the sample's three labelled fields.
    context.CustomFieldSlot[0] = {"Platform", 0, "Platform", "platform"};
    context.CustomFieldSlot[1] = {"Found_In_Build", 0, "Found In Build", "found_in_build"};
    context.CustomFieldSlot[2] = {"Customer_Ref", 0, "Customer Ref", "customer_ref"};

    ConvertMilestones(context);
    ConvertTickets(context);
    ConvertTicketChanges(context);
    ConvertWiki(context);
    EXPECT_EQ(context.EarliestTicketTime, "1740999600");
  }

  const auto count = [&](const std::string& sql) {
    return QueryRows(settings.TargetPath, sql)[0][0];
  };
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
}

INSTANTIATE_TEST_SUITE_P(Trac, StagesOnSample,
                         ::testing::Values(TSampleCase{"trac/trac-0.11-init.db", 1},
                                           TSampleCase{"trac/trac-1.6-init.db", 1000000}),
                         [](const ::testing::TestParamInfo<TSampleCase>& param) {
                           return param.param.scale == 1 ? "Seconds" : "Microseconds";
                         });
