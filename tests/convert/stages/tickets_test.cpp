#include <gtest/gtest.h>

#include "db/sqlite_exception.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

// A ticket with the columns a test cares about; the others stay NULL.
std::string Ticket(int tn, const std::string& columns, const std::string& values) {
  return "INSERT INTO ticket (tn, origtime, changetime, " + columns + ") VALUES (" +
         std::to_string(tn) + ", 1000, 2000, " + values + ");\n";
}

}  // namespace

TEST(ConvertTickets, CopiesEveryColumnUnderTracsNames) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO ticket VALUES (7, 'defect', 'new', 1000, 2000, NULL, '1.0', 'alice', 3, '2',
      'core', 'bob', 'Say "hi"', 'carol@example.org', NULL, NULL, NULL, NULL, NULL,
      'It breaks.', 'Fixed soon.');
  )sql");

  const TConvertedTickets tickets = ConvertTickets(db.context(), {}, {}, db.notes);

  // The source's priority names the target's severity and the other way round.
  EXPECT_EQ(db.Target("SELECT * FROM ticket;"),
            (TRows{{"7", "defect", "1000", "2000", "core", "Average", "Low", "alice", "bob",
                    "carol@example.org", "1.0", "", "new", "", "Say \"hi\"", "It breaks.", ""}}));
  EXPECT_EQ(db.Target("SELECT * FROM version;"), (TRows{{"1.0", "0", ""}}));
  EXPECT_EQ(db.log.lines,
            (TLines{"7 defect new alice Say \"hi\"",
                    "Tickets: 1 read, 1 written with their custom values, 1 version"}));
  EXPECT_EQ(tickets.EarliestTicketTime, "1000");
  ASSERT_EQ(tickets.statuses.items().size(), 1u);
  EXPECT_EQ(tickets.statuses.items()[0].name, "new");
}

// CVSTrac stores priority and severity 1 to 5, and each level has a name of
// its own. Outside them the nearest end is taken; unreadable text is 1.
TEST(ConvertTickets, PriorityAndSeverityNumbersPickClampedNames) {
  struct TCase {
    const char* priority;  // source priority -> target severity
    const char* severity;  // source severity -> target priority
    const char* targetSeverity;
    const char* targetPriority;
  };
  const TCase cases[] = {
      {"'1'", "1", "Easy", "Critical"},      {"'2'", "2", "Average", "High"},
      {"'3'", "3", "Hard", "Low"},           {"'4'", "4", "Very Hard", "Trivial"},
      {"'5'", "5", "Hardest", "Negligible"}, {"'6'", "6", "Hardest", "Negligible"},
      {"'0'", "0", "Easy", "Critical"},      {"'-1'", "-1", "Easy", "Critical"},
      {"'x'", "'x'", "Easy", "Critical"},    {"''", "''", "Easy", "Critical"},
      {"NULL", "NULL", "Easy", "Critical"},  {"' 3'", "' 3'", "Hard", "Low"},
      {"'$2'", "'$2'", "Average", "High"},   {"'-0x1'", "'-0x1'", "Easy", "Critical"},
      {"'0X3'", "'x4'", "Hard", "Trivial"},  {"'x4'", "'0X3'", "Very Hard", "Low"},
      {"'3 '", "'2a'", "Easy", "Critical"},  {"'4294967298'", "4294967298", "Easy", "Critical"},
  };
  std::string sql;
  int tn = 1;
  for (const TCase& c : cases) {
    sql += Ticket(tn++, "priority, severity", std::string(c.priority) + ", " + c.severity);
  }
  TStageDatabases db(TTracTarget::Old, sql);

  ConvertTickets(db.context(), {}, {}, db.notes);

  const TRows rows = db.Target("SELECT severity, priority FROM ticket ORDER BY id;");
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], (std::vector<std::string>{cases[i].targetSeverity, cases[i].targetPriority}))
        << "priority " << cases[i].priority << ", severity " << cases[i].severity;
  }
}

// The description is CVSTrac's description alone; the remarks and the
// parent ticket are values of custom fields of their own.
TEST(ConvertTickets, ResolutionRemarksAndParent) {
  struct TCase {
    const char* status;
    const char* remarks;      // SQL expression
    const char* derivedfrom;  // SQL expression
    const char* resolution;
    const char* remarksValue;
    const char* parentValue;
  };
  const TCase cases[] = {
      // Remarks are wiki text: translated, their outer blanks go (Trac would
      // indent a line that starts with one).
      {"closed", "'r'", "3", "fixed", "r", "#3"},
      {"Closed", "' r '", "0", "", "r", ""},
      {"fixed", "'  '", "NULL", "", "", ""},
      {"closed ", "char(9, 13, 10)", "' 7'", "", "", "#7"},
      {"new", "''", "'see #2'", "", "", "see #2"},
      {"new", "NULL", "-4", "", "", ""},
  };
  std::string sql;
  int tn = 1;
  for (const TCase& c : cases) {
    sql += Ticket(tn++, "status, description, remarks, derivedfrom",
                  "'" + std::string(c.status) + "', 'd', " + c.remarks + ", " + c.derivedfrom);
  }
  TStageDatabases db(TTracTarget::Old, sql);

  ConvertTickets(db.context(), TCustomFields::FromLabels({}), {}, db.notes);

  const TRows rows = db.Target(
      "SELECT resolution, description, r.value, p.value FROM ticket "
      "JOIN ticket_custom AS r ON r.ticket = id AND r.name = 'remarks' "
      "JOIN ticket_custom AS p ON p.ticket = id AND p.name = 'derivedfrom' ORDER BY id;");
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], (std::vector<std::string>{cases[i].resolution, "d", cases[i].remarksValue,
                                                 cases[i].parentValue}))
        << "status '" << cases[i].status << "', remarks " << cases[i].remarks << ", parent "
        << cases[i].derivedfrom;
  }
  // Empty type and owner keep their places in the ticket line; no blanks
  // end it.
  EXPECT_EQ(db.log.lines[0], "1  closed");
}

// One version row per name, compared on one line without the blanks around
// it and ignoring the case of A to Z; each ticket holds the spelling of its
// row, so Trac's version list and filters find every ticket.
TEST(ConvertTickets, OneVersionRowPerNameAndTicketsSpellItAsTheRow) {
  const char* versions[] = {"'1.0'",
                            "'1.0'",
                            "'Beta'",
                            "'BETA'",
                            "'1.0 '",
                            "'   '",
                            "''",
                            "NULL",
                            "'Äon'",
                            "'äON'",
                            "' 2.0' || char(10)",
                            "'2.0'"};
  std::string sql;
  int tn = 1;
  for (const char* version : versions) sql += Ticket(tn++, "version", version);
  TStageDatabases db(TTracTarget::Old, sql);

  const TConvertedTickets tickets = ConvertTickets(db.context(), {}, {}, db.notes);

  EXPECT_EQ(db.Target("SELECT name, time, description FROM version ORDER BY rowid;"),
            (TRows{{"1.0", "0", ""},
                   {"Beta", "0", ""},
                   {"Äon", "0", ""},
                   {"äON", "0", ""},
                   {"2.0", "0", ""}}));
  EXPECT_EQ(db.Target("SELECT version FROM ticket ORDER BY id;"), (TRows{{"1.0"},
                                                                         {"1.0"},
                                                                         {"Beta"},
                                                                         {"Beta"},
                                                                         {"1.0"},
                                                                         {""},
                                                                         {""},
                                                                         {""},
                                                                         {"Äon"},
                                                                         {"äON"},
                                                                         {"2.0"},
                                                                         {"2.0"}}));
  EXPECT_EQ(db.log.lines.back(),
            "Tickets: 12 read, 12 written with their custom values, 5 versions");
  EXPECT_EQ(tickets.versionRows.size(), 5u);
  EXPECT_EQ(db.notes.mergedVersions,
            (std::vector<std::string>{"BETA -> Beta", "1.0  -> 1.0", " 2.0\n -> 2.0"}));
}

// The custom values are named as Trac names the field (the slot's field
// name), one row per ticket and labelled slot, empty values included.
TEST(ConvertTickets, CustomValuesUnderTheSlotsFieldNames) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO ticket (tn, origtime, changetime, extra1, extra2, extra3) "
                     "VALUES (1, 1000, 2000, NULL, 'unused', 'Build 7');"
                     "INSERT INTO ticket (tn, origtime, changetime, extra1) "
                     "VALUES (2, 1000, 2000, '2024-01-01');");
  // Slot 3's label is one Trac would not take as a name.
  ConvertTickets(db.context(), Slots({{1, "Due_Date", "due_date"}, {3, "Found-In", "found_in"}}),
                 {}, db.notes);

  EXPECT_EQ(db.Target("SELECT ticket, name, value FROM ticket_custom ORDER BY ticket, name;"),
            (TRows{{"1", "due_date", ""},
                   {"1", "found_in", "Build 7"},
                   {"2", "due_date", "2024-01-01"},
                   {"2", "found_in", ""}}));
}

TEST(ConvertTickets, EarliestTicketTimeIsTheSmallestText) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO ticket (tn, origtime, changetime) VALUES (1, 9, 9);"
                     "INSERT INTO ticket (tn, origtime, changetime) VALUES (2, 10, 10);"
                     "INSERT INTO ticket (tn, origtime, changetime) VALUES (3, 11, 11);");

  const TConvertedTickets tickets = ConvertTickets(db.context(), {}, {}, db.notes);

  // "10" sorts before "9".
  EXPECT_EQ(tickets.EarliestTicketTime, "10");
}

// A ticket number given twice: the second ticket's own row fails, its
// transaction is rolled back when the run closes the target, and what was
// committed before (the first ticket, the second one's new version) stays.
TEST(ConvertTickets, DuplicateNumberRollsBackOnlyThatTicket) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    CREATE TABLE loose AS SELECT * FROM ticket;
    DROP TABLE ticket;
    ALTER TABLE loose RENAME TO ticket;
    INSERT INTO ticket (tn, origtime, changetime, version, extra1) VALUES (1, 1000, 2000, '1.0', 'a');
    INSERT INTO ticket (tn, origtime, changetime, version, extra1) VALUES (1, 1001, 2001, '2.0', 'b');
  )sql");

  EXPECT_THROW(ConvertTickets(db.context(), Slots({{1, "Platform", "platform"}}), {}, db.notes),
               ESQLiteException);
  db.Close();

  EXPECT_EQ(db.Target("SELECT id, time FROM ticket;"), (TRows{{"1", "1000"}}));
  EXPECT_EQ(db.Target("SELECT ticket, value FROM ticket_custom;"), (TRows{{"1", "a"}}));
  EXPECT_EQ(db.Target("SELECT name FROM version ORDER BY name;"), (TRows{{"1.0"}, {"2.0"}}));
  EXPECT_EQ(db.log.lines.size(), 1u);  // the first ticket's line
}

TEST(ConvertTickets, FailingCustomValueTakesItsTicketRowWithIt) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO ticket (tn, origtime, changetime) VALUES (1, 1000, 2000);");
  // Two slots, one name: ticket_custom refuses.
  const TCustomFields fields = Slots({{1, "Platform", "platform"}, {2, "PLATFORM", "platform"}});

  EXPECT_THROW(ConvertTickets(db.context(), fields, {}, db.notes), ESQLiteException);
  db.Close();

  EXPECT_TRUE(db.Target("SELECT * FROM ticket;").empty());
  EXPECT_TRUE(db.Target("SELECT * FROM ticket_custom;").empty());
}

TEST(ConvertTickets, TimesInMicrosecondsOnNewTrac) {
  TStageDatabases db(TTracTarget::New,
                     "INSERT INTO ticket (tn, origtime, changetime, version) "
                     "VALUES (1, 1700000000, 1700000500, '1.0');");

  const TConvertedTickets tickets = ConvertTickets(db.context(), {}, {}, db.notes);

  EXPECT_EQ(db.Target("SELECT time, changetime FROM ticket;"),
            (TRows{{"1700000000000000", "1700000500000000"}}));
  EXPECT_EQ(db.Target("SELECT time FROM version;"), (TRows{{"0"}}));
  // The earliest time stays the source's text; the wiki stage scales it.
  EXPECT_EQ(tickets.EarliestTicketTime, "1700000000");
}

// Tickets name their type and component as Trac's lists do; a key no list
// has stays as it is. The log line shows the ticket as CVSTrac holds it.
TEST(ConvertTickets, TypesAndComponentsUnderTheirListsNames) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO enums VALUES ('type', 1, 'new', 'Enhancement', '');"
                     "INSERT INTO enums VALUES ('subsys', 1, 'core', 'Core Engine', '');" +
                         Ticket(1, "type, subsystem", "'new', 'core'") +
                         Ticket(2, "type, subsystem", "'zzz', 'gone'"));
  const TEnumNames enums = ConvertEnums(db.context());
  db.log.lines.clear();

  ConvertTickets(db.context(), {}, enums, db.notes);

  EXPECT_EQ(db.Target("SELECT type, component FROM ticket ORDER BY id;"),
            (TRows{{"Enhancement", "Core Engine"}, {"zzz", "gone"}}));
  EXPECT_EQ(db.log.lines[0], "1 new");
}

// The values of a select field, and their changes, are named as its
// choices are; other values stay as they are.
TEST(ConvertTickets, SelectFieldValuesNamedAsTheirChoices) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO config VALUES ('extra1_name', 'Platform');"
                     "INSERT INTO enums VALUES ('extra1', 1, 'linux', 'Linux', '');"
                     "INSERT INTO enums VALUES ('extra1', 2, 'mac', 'macOS', '');" +
                         Ticket(1, "extra1", "'mac'") + Ticket(2, "extra1", "'bsd'") +
                         "INSERT INTO tktchng VALUES (1, 'ann', 100, 'extra1', 'linux', 'mac');");
  const TCustomFields fields = ReadCustomFieldLabels(db.context(), db.notes);

  ConvertTickets(db.context(), fields, {}, db.notes);
  ConvertTicketChanges(db.context(), fields, {}, {}, db.notes);

  EXPECT_EQ(db.Target("SELECT ticket, value FROM ticket_custom WHERE name = 'platform' "
                      "ORDER BY ticket;"),
            (TRows{{"1", "macOS"}, {"2", "bsd"}}));
  EXPECT_EQ(db.Target("SELECT field, oldvalue, newvalue FROM ticket_change;"),
            (TRows{{"platform", "Linux", "macOS"}}));
}
