#include <gtest/gtest.h>

#include "db/sqlite_exception.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

const char* const kEnumRows = "SELECT type, name, value, typeof(value) FROM enum ORDER BY rowid;";
const char* const kComponentRows = "SELECT name, owner, description FROM component ORDER BY rowid;";

}  // namespace

TEST(WriteFixedEnums, FiveLevelsEachWithTheirPositionsAsText) {
  TStageDatabases db(TTracTarget::Old, "");

  WriteFixedEnums(db.context());

  EXPECT_EQ(db.Target(kEnumRows), (TRows{{"priority", "Critical", "1", "text"},
                                         {"priority", "High", "2", "text"},
                                         {"priority", "Low", "3", "text"},
                                         {"priority", "Trivial", "4", "text"},
                                         {"priority", "Negligible", "5", "text"},
                                         {"severity", "Easy", "1", "text"},
                                         {"severity", "Average", "2", "text"},
                                         {"severity", "Hard", "3", "text"},
                                         {"severity", "Very Hard", "4", "text"},
                                         {"severity", "Hardest", "5", "text"}}));
}

// The priorities are stored all together or not at all.
TEST(WriteFixedEnums, RefusedRowTakesItsGroupWithIt) {
  TStageDatabases db(TTracTarget::Old, "", R"sql(
    CREATE TRIGGER refuse BEFORE INSERT ON enum WHEN NEW.name = 'Low'
    BEGIN SELECT RAISE(ABORT, 'refused by the target'); END;
  )sql");

  EXPECT_THROW(WriteFixedEnums(db.context()), ESQLiteException);
  db.Close();

  EXPECT_TRUE(db.Target(kEnumRows).empty());
}

// Types and statuses become enum rows, subsystems components; any other
// type, one of these in another case included, is only logged. Types and
// subsystems are named by their labels on one line, statuses keep their
// keys; order numbers are copied as read, a component named by its key keeps
// CVSTrac's words without control characters as its description, and
// legacy bytes arrive in UTF-8.
TEST(ConvertEnums, TypesStatusesAndSubsystems) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO enums VALUES ('type', 1, 'code', 'Code Defect', '#f2dcdc');
    INSERT INTO enums VALUES ('type', 10, 'task', 'Task', NULL);
    INSERT INTO enums VALUES ('status', NULL, 'new', 'New', '#fff');
    INSERT INTO enums VALUES ('subsys', 1, 'core', 'Core' || char(13, 10) || 'Engine', '');
    INSERT INTO enums VALUES ('subsys', 2, 'ui', char(9, 1, 31), NULL);
    INSERT INTO enums VALUES ('subsys', 3, 'caf' || X'E9', 'Men' || X'FC' || char(127), NULL);
    INSERT INTO enums VALUES ('Type', 2, 'doc', 'Documentation', NULL);
    INSERT INTO enums VALUES ('STATUS', 2, 'open', 'Open', NULL);
    INSERT INTO enums VALUES ('extra1', 1, 'linux', 'Linux', NULL);
    INSERT INTO enums VALUES (NULL, 1, 'none', 'None', NULL);
  )sql");

  const TStatusList statuses = ConvertEnums(db.context()).statuses;

  EXPECT_EQ(db.Target(kEnumRows), (TRows{{"ticket_type", "Code Defect", "1", "text"},
                                         {"ticket_type", "Task", "10", "text"},
                                         {"status", "new", "", "text"}}));
  EXPECT_EQ(db.Target(kComponentRows),
            (TRows{{"Core  Engine", "", ""}, {"ui", "", ""}, {"Men\xC3\xBC", "", ""}}));
  EXPECT_EQ(db.log.lines,
            (TLines{"type 1 code Code Defect #f2dcdc", "type 10 task Task", "status  new New #fff",
                    "subsys 1 core Core\r\nEngine", "subsys 2 ui \t\x01\x1f",
                    "subsys 3 caf\xC3\xA9 Men\xC3\xBC\x7F", "Type 2 doc Documentation",
                    "STATUS 2 open Open", "extra1 1 linux Linux", " 1 none None",
                    "Ticket types, statuses and components: 10 read, 2 types, 1 status and 3 "
                    "components written"}));
  // The statuses go on to the workflow, with CVSTrac's words for them.
  ASSERT_EQ(statuses.items().size(), 1u);
  EXPECT_EQ(statuses.items()[0].name, "new");
  EXPECT_EQ(statuses.items()[0].description, "New");
}

// Every column is looked up before the first row is written.
TEST(ConvertEnums, MissingColourStopsBeforeAnyRowIsWritten) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    DROP TABLE enums;
    CREATE TABLE enums(type text, idx int, name text, value text);
    INSERT INTO enums VALUES ('subsys', 1, 'core', 'Core');
    INSERT INTO enums VALUES ('subsys', 2, 'ui', 'UI');
  )sql");

  EXPECT_EQ(FailureOf<ESQLiteException>([&] { ConvertEnums(db.context()); }),
            "Field not found in dataset: color");
  EXPECT_EQ(db.log.lines, TLines{});
  EXPECT_TRUE(db.Target(kComponentRows).empty());
}

// A label names its entry only where no other entry of the same kind has
// it as label or name: a label two share, an empty one, or one that is the
// key of an entry named by its key leaves the entry its key. Another kind
// may have the same label.
TEST(ConvertEnums, LabelsNameOnlyWhereTheyAreUniqueInTheirKind) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO enums VALUES ('type', 1, 'code', 'Code Defect', '');
    INSERT INTO enums VALUES ('type', 2, 'bug', 'Code Defect', '');
    INSERT INTO enums VALUES ('type', 3, 'new', 'Enhancement', '');
    INSERT INTO enums VALUES ('type', 4, 'doc', '  ', '');
    INSERT INTO enums VALUES ('type', 5, 'todo', 'doc', '');
    INSERT INTO enums VALUES ('type', 6, 'event', '  Incident' || char(10), '');
    INSERT INTO enums VALUES ('subsys', 1, 'docs', 'Enhancement', '');
    INSERT INTO enums VALUES ('status', 1, 'new', 'Enhancement', '');
  )sql");

  const TEnumNames names = ConvertEnums(db.context());

  EXPECT_EQ(db.Target("SELECT name FROM enum WHERE type = 'ticket_type' ORDER BY rowid;"),
            (TRows{{"code"}, {"bug"}, {"Enhancement"}, {"doc"}, {"todo"}, {"Incident"}}));
  EXPECT_EQ(db.Target("SELECT name FROM component;"), (TRows{{"Enhancement"}}));
  EXPECT_EQ(db.Target("SELECT name FROM enum WHERE type = 'status';"), (TRows{{"new"}}));
  EXPECT_EQ(names.types.NameOf("new"), "Enhancement");
  EXPECT_EQ(names.types.NameOf("event"), "Incident");
  EXPECT_EQ(names.types.NameOf("unknown"), "unknown");
  EXPECT_EQ(names.components.NameOf("docs"), "Enhancement");
}

// Rows are not de-duplicated: the target refuses the second component.
TEST(ConvertEnums, RepeatedSubsystemStopsTheRun) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO enums VALUES ('subsys', 1, 'core', 'Core', '');
    INSERT INTO enums VALUES ('subsys', 2, 'core', 'Core', '');
  )sql");

  const std::string failure = FailureOf<ESQLiteException>([&] { ConvertEnums(db.context()); });
  EXPECT_TRUE(Contains(failure, "UNIQUE constraint failed")) << failure;
  EXPECT_EQ(db.Target(kComponentRows), (TRows{{"core", "", "Core"}}));
}
