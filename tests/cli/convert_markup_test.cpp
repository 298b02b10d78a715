// CVSTrac's wiki markup through "tracport convert": wiki page versions,
// descriptions, remarks (a custom field) and the values of their changes
// reach Trac in Trac's markup, with the project's ticket and check-in
// numbers and its attachments known; titles stay plain; --markup=keep
// copies every text byte for byte; the closing report counts what was
// translated.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using TMarkupRows = std::vector<std::vector<std::string>>;

class MarkupRun : public ::testing::Test {
 protected:
  void Convert(const std::vector<std::string>& extra) {
    ExecSql(dir.File("devel.db"), ReadFile(TestFixture("markup-source.sql")));
    BuildTracFixture(dir.File("trac.db"), "1.6");
    WriteFile(dir.File("password.txt"), "pw\n");
    std::vector<std::string> args = {
        "convert",           "--source",        dir.File("devel.db"),    "--target",
        dir.File("trac.db"), "--password-file", dir.File("password.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    result = RunTracport(args, "", dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }

  TMarkupRows Target(const std::string& sql) const { return QueryRows(dir.File("trac.db"), sql); }
  TMarkupRows Source(const std::string& sql) const { return QueryRows(dir.File("devel.db"), sql); }

  TTempDir dir;
  TProcessResult result;
};

const char* const kTicketTexts = "SELECT summary, description FROM ticket ORDER BY id;";
const char* const kChangeTexts =
    "SELECT field, oldvalue, newvalue FROM ticket_change ORDER BY time;";
const char* const kWikiTexts = "SELECT text FROM wiki WHERE name = 'StartPage' ORDER BY version;";
const char* const kRemarks =
    "SELECT value FROM ticket_custom WHERE name = 'remarks' ORDER BY ticket;";

}  // namespace

TEST_F(MarkupRun, TranslatesEveryFormattedText) {
  Convert({});

  // #2 and [1] are within the project's numbers, #3 and [5] are not; the
  // image is the ticket's attachment; "1. " and "x^2" were plain in CVSTrac.
  EXPECT_EQ(Target(kTicketTexts),
            (TMarkupRows{{"Title with *stars* and ticket:2",
                          "The '''widget''' breaks, see #2 and [1]; !#3 and ![5] are plain.\n"
                          "[[comment()]]1. open the app\n"
                          "[[Image(shot.png, alt=Screen, link=)]]"},
                         {"Plain", "Nothing to see"}}));
  EXPECT_EQ(Target(kRemarks), (TMarkupRows{{"''2025-Mar-05 10:33:00 by bob:'' [[BR]]\n"
                                            "[attachment:shot.png:ticket:1 the shot] and x!^2"},
                                           {""}}));
  // Both values of a description's or remark's change, so that Trac's diff
  // compares what it shows; a title's change stays plain.
  EXPECT_EQ(Target(kChangeTexts),
            (TMarkupRows{{"description", "'''old''' text", "The '''widget''' breaks"},
                         {"summary", "Old *title*", "Title with *stars*"},
                         {"remarks", "", "''noted'' in WikiIndex"}}));
  EXPECT_EQ(Target(kWikiTexts), (TMarkupRows{{"First ''draft'' of WikiIndex"},
                                             {"See [wiki:WikiIndex the index] and !CamelCase.\n\n"
                                              "{{{\n  verbatim *text*\n  kept as it is\n}}}\n\n"
                                              "{{{fixed }}}[http://example.org/ a link] once"}}));

  EXPECT_NE(result.out.find("  texts translated from CVSTrac's wiki markup into Trac's: 8\n"
                            "  of these changed by it: 7\n"
                            "  constructs Trac cannot show exactly, their text kept: 1\n"
                            "    wiki page StartPage version 2, line 6: link in fixed font\n"),
            std::string::npos)
      << result.out;
}

TEST_F(MarkupRun, KeepCopiesTextsUnchanged) {
  Convert({"--markup=keep"});

  EXPECT_EQ(Target(kTicketTexts), Source("SELECT title, description FROM ticket ORDER BY tn;"));
  EXPECT_EQ(Target(kRemarks), Source("SELECT remarks FROM ticket ORDER BY tn;"));
  EXPECT_EQ(Target("SELECT oldvalue, newvalue FROM ticket_change ORDER BY time;"),
            Source("SELECT oldval, newval FROM tktchng ORDER BY chngtime;"));
  EXPECT_EQ(Target(kWikiTexts),
            Source("SELECT text FROM wiki WHERE name = 'StartPage' ORDER BY -invtime;"));
  EXPECT_NE(result.out.find("  texts in CVSTrac's wiki markup: kept as they were\n"),
            std::string::npos)
      << result.out;
}

TEST(MarkupOption, RefusesAnUnknownValue) {
  const TProcessResult refused = RunTracport({"convert", "--markup=html", "--dry-run"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--markup takes trac"), std::string::npos) << refused.err;
}
