#include <gtest/gtest.h>

#include "convert/conversion_error.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

// A source revision by `who`, at minus `seconds` as CVSTrac stores it.
std::string Revision(const std::string& name, const std::string& invtime,
                     const std::string& who = "'ann'") {
  return "INSERT INTO wiki VALUES ('" + name + "', " + invtime + ", 0, " + who +
         ", '10.0.0.1', 'text of " + name + "');\n";
}

std::string TargetPage(const std::string& name, const std::string& version) {
  return "INSERT INTO wiki (name, version, time, author, text, readonly) VALUES ('" + name + "', " +
         version + ", 50, 'trac', 'stock', 0);\n";
}

}  // namespace

// Versions go on after the highest whole number the target holds for a
// page, names compared with the letters A to Z folded.
TEST(ConvertWiki, VersionsContinueAfterTheTargetsHighest) {
  TStageDatabases db(
      TTracTarget::Old,
      Revision("A", "-100") + Revision("A", "-101") + Revision("B", "-102") +
          Revision("Gap", "-103") + Revision("Big", "-104") + Revision("alpha", "-105") +
          Revision("BETA", "-106") + Revision("beta", "-107") + Revision("Nul", "-108"),
      TargetPage("A", "1") + TargetPage("A", "2") + TargetPage("A", "3") + TargetPage("Gap", "12") +
          TargetPage("Gap", "9") + TargetPage("Big", "99999") + TargetPage("Big", "100000") +
          TargetPage("Alpha", "2") + TargetPage("Nul", "NULL"));
  ConvertWiki(db.context(), "1000", db.notes);

  EXPECT_EQ(db.log.lines, (TLines{"Wiki pages: 9 revisions read, 9 written, 0 left out"}));
  EXPECT_EQ(db.Target("SELECT name, version, time FROM wiki WHERE author = 'ann' ORDER BY rowid;"),
            (TRows{{"A", "4", "100"},
                   {"A", "5", "101"},
                   {"B", "1", "102"},
                   {"Gap", "13", "103"},
                   {"Big", "100001", "104"},
                   {"alpha", "3", "105"},
                   {"BETA", "1", "106"},
                   {"beta", "2", "107"},
                   {"Nul", "1", "108"}}));
  // The pages the target came with carry the earliest ticket's time.
  EXPECT_EQ(db.Target("SELECT DISTINCT time FROM wiki WHERE author = 'trac';"), (TRows{{"1000"}}));
}

TEST(ConvertWiki, RevisionRowOnOldTrac) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO wiki VALUES ('Page', -1700000000, 1, 'ann', '10.0.0.1', "
                     "'Say \"hi\"');");

  ConvertWiki(db.context(), "", db.notes);

  EXPECT_EQ(db.Target("SELECT * FROM wiki;"),
            (TRows{{"Page", "1", "1700000000", "ann", "10.0.0.1", "Say \"hi\"", "NULL", "1"}}));
}

// Trac 1.4 and later have no ipnr column and count in microseconds.
TEST(ConvertWiki, RevisionRowAndStampOnNewTrac) {
  TStageDatabases db(TTracTarget::New,
                     "INSERT INTO wiki VALUES ('Page', -1700000000, 0, 'ann', '10.0.0.1', 'new');",
                     TargetPage("Page", "1"));
  ConvertWiki(db.context(), "1600000000", db.notes);

  EXPECT_EQ(db.Target("SELECT * FROM wiki ORDER BY version;"),
            (TRows{{"Page", "1", "1600000000000000", "trac", "stock", "NULL", "0"},
                   {"Page", "2", "1700000000000000", "ann", "new", "NULL", "0"}}));
}

TEST(ConvertWiki, InvtimeLosesOneMinusSignAfterTrimming) {
  struct TCase {
    const char* invtime;  // SQL expression; X'..' keeps text the int column would convert
    const char* time;
  };
  const TCase cases[] = {{"-5", "5"}, {"5", "5"}, {"'--5'", "-5"}, {"X'202D3520'", "5"}};
  std::string sql;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    sql += Revision("T" + std::to_string(i), cases[i].invtime);
  }
  TStageDatabases db(TTracTarget::Old, sql);

  ConvertWiki(db.context(), "", db.notes);

  const TRows rows = db.Target("SELECT time FROM wiki ORDER BY rowid;");
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i][0], cases[i].time) << cases[i].invtime;
}

TEST(ConvertWiki, RevisionsWithoutAuthorAreSkippedAndUseNoVersion) {
  TStageDatabases db(TTracTarget::Old,
                     Revision("S", "-1", "''") + Revision("S", "-2", "' 	'") +
                         Revision("S", "-3", "'bob'") + Revision("S", "-4", "NULL") +
                         Revision("S", "-5", "' carl'"));

  ConvertWiki(db.context(), "", db.notes);

  EXPECT_EQ(db.log.lines, (TLines{"Wiki pages: 5 revisions read, 2 written, 3 left out"}));
  EXPECT_EQ(db.notes.leftOut, (std::vector<std::string>{"3 wiki revisions without an author"}));
  EXPECT_EQ(db.Target("SELECT version, author FROM wiki ORDER BY version;"),
            (TRows{{"1", "bob"}, {"2", " carl"}}));
}

// Without tickets there is no earliest time: the target's pages keep their
// own times, and the source revisions are still copied.
TEST(ConvertWiki, NoEarliestTicketTimeLeavesExistingPagesAlone) {
  TStageDatabases db(TTracTarget::New, Revision("A", "-100"), TargetPage("A", "1"));
  ConvertWiki(db.context(), "", db.notes);

  EXPECT_EQ(db.Target("SELECT version, time FROM wiki ORDER BY version;"),
            (TRows{{"1", "50"}, {"2", "100000000"}}));
}

TEST(ConvertWiki, EmptySourceStillStampsTheTargetPages) {
  TStageDatabases db(TTracTarget::Old, "DROP TABLE wiki; CREATE TABLE wiki(name text);",
                     TargetPage("A", "1"));
  ConvertWiki(db.context(), "77", db.notes);

  EXPECT_EQ(db.log.lines, (TLines{"Wiki pages: 0 revisions read, 0 written, 0 left out"}));
  EXPECT_EQ(db.Target("SELECT time FROM wiki;"), (TRows{{"77"}}));
}

// A target version that is no whole number leaves no way to go on counting
// that page: the run stops when a source revision of it is numbered. (An
// integer column reads any value as a number; a version declared as text
// shows what the table holds.)
TEST(ConvertWiki, UnreadableTargetVersionStopsAtThatPage) {
  TStageDatabases db(TTracTarget::Old, Revision("Fine", "-1") + Revision("odd", "-2"),
                     "DROP TABLE wiki;"
                     "CREATE TABLE wiki (name text, version text, time integer, author text,"
                     " ipnr text, text text, comment text, readonly integer);" +
                         TargetPage("Odd", "'x1'") + TargetPage("Odd", "'4'") +
                         TargetPage("Unused", "'1.5'"));

  EXPECT_EQ(FailureOf<EDataError>([&] { ConvertWiki(db.context(), "", db.notes); }),
            "'x1' is not a valid integer value");
  EXPECT_EQ(db.Target("SELECT name, version FROM wiki WHERE author = 'ann';"),
            (TRows{{"Fine", "1"}}));
}

TEST(ConvertWiki, EarliestTimeThatOverflowsWhenScaledFailsBeforeAnyRevision) {
  TStageDatabases db(TTracTarget::New, Revision("A", "-1"), TargetPage("A", "1"));
  EXPECT_THROW(ConvertWiki(db.context(), "9300000000000", db.notes), EDataError);

  EXPECT_TRUE(db.log.lines.empty());
  EXPECT_EQ(db.Target("SELECT version, time FROM wiki;"), (TRows{{"1", "50"}}));
}
