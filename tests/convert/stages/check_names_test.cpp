// Names with a zero byte, which would read cut short at it, are refused
// before the target changes, each named by its table, row and bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/conversion_error.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

std::string Refusal(const std::string& sourceSql) {
  TStageDatabases db(TTracTarget::Old, sourceSql);
  return FailureOf<EConversionError>([&] { RefuseNamesWithZeroBytes(db.context()); });
}

const std::string kOpening =
    "Names that hold a zero byte would read cut short at it and could merge with other names (";

std::string OneRefused(const std::string& item) {
  return kOpening + item + "); nothing was changed";
}

}  // namespace

// Every kind of name, text or blob; the row number counts every row of the
// table, as the stages count them.
TEST(RefuseNamesWithZeroBytes, NamesTheTableRowAndBytes) {
  struct TCase {
    const char* name;
    std::string source;
    std::string item;
  };
  const std::vector<TCase> cases{
      {"account", "INSERT INTO user (id) VALUES ('bob'), ('bob' || char(0) || 'x');",
       "user row 2, id \"bob\\x00x\""},
      {"ticket type", "INSERT INTO enums VALUES ('type', 1, 'code' || char(0) || 'x', '', '');",
       "enums row 1, name \"code\\x00x\""},
      // An index that orders the names otherwise does not change the count.
      {"status after another kind of row",
       "CREATE INDEX by_name ON enums(name, type);"
       "INSERT INTO enums VALUES ('other', 1, 'a', '', ''), ('status', 2, char(0), '', '');",
       "enums row 2, name \"\\x00\""},
      {"component", "INSERT INTO enums VALUES ('subsys', 1, 'core' || char(0), '', '');",
       "enums row 1, name \"core\\x00\""},
      {"custom choice", "INSERT INTO enums VALUES ('extra2', 1, 'Lin' || char(0) || 'ux', '', '');",
       "enums row 1, name \"Lin\\x00ux\""},
      {"version stored as a blob",
       "INSERT INTO ticket (tn, version) VALUES (7, 'ok'), (8, X'C3BF00C3BE');",
       "ticket row 2, version \"\xC3\xBF\\x00\xC3\xBE\""},
      {"ticket status", "INSERT INTO ticket (tn, status) VALUES (7, 'new' || char(0) || 'x');",
       "ticket row 1, status \"new\\x00x\""},
      {"ticket component", "INSERT INTO ticket (tn, subsystem) VALUES (7, char(0) || 'io');",
       "ticket row 1, subsystem \"\\x00io\""},
      {"ticket type", "INSERT INTO ticket (tn, type) VALUES (7, 'a' || char(0));",
       "ticket row 1, type \"a\\x00\""},
      {"milestone", "INSERT INTO chng (cn, milestone, message) VALUES (4, 2, '1.0' || char(0));",
       "chng row 1, message \"1.0\\x00\""},
      {"custom field label",
       "INSERT INTO config VALUES ('extra1_name', 'Plat' || char(0) || 'form');",
       "config row 1, value \"Plat\\x00form\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.source), OneRefused(c.item));
  }
}

// Zero bytes where no name is read pass: a ticket's title, an ordinary
// check-in's message, another configuration row, an enum of another kind.
TEST(RefuseNamesWithZeroBytes, LetsOtherTextsPass) {
  EXPECT_EQ(Refusal(R"sql(
    INSERT INTO ticket (tn, title, description) VALUES (1, 'a' || char(0), 'b' || char(0));
    INSERT INTO chng (cn, milestone, message) VALUES (1, 0, 'fix' || char(0));
    INSERT INTO config VALUES ('header', '<b>' || char(0)), ('extra1_name', 'Platform');
    INSERT INTO enums VALUES ('other', 1, 'x' || char(0), '', '');
    INSERT INTO user (id, name) VALUES ('bob', 'Bob' || char(0));
  )sql"),
            "");
}

// All of them in one message, at most twenty named.
TEST(RefuseNamesWithZeroBytes, ListsAllInOneMessage) {
  const std::string message = Refusal(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
      "INSERT INTO ticket (tn, version) SELECT i, 'v' || char(0) || i FROM n;"
      "INSERT INTO user (id) VALUES ('x' || char(0));");
  EXPECT_TRUE(message.starts_with(kOpening +
                                  "user row 1, id \"x\\x00\"; ticket row 1, version \"v\\x001\"; "))
      << message;
  EXPECT_NE(message.find("ticket row 19, version \"v\\x0019\"; and 6 more); nothing was changed"),
            std::string::npos)
      << message;
}
