#include <gtest/gtest.h>

#include "tests/convert/stages/stage_databases.h"

namespace {

const char* const kChangeRows =
    "SELECT ticket, time, author, field, oldvalue, newvalue FROM ticket_change ORDER BY rowid;";

std::string ChangeBy(const std::string& user, int tn, const std::string& chngtime,
                     const std::string& fieldid, const std::string& oldval = "o",
                     const std::string& newval = "n") {
  return "INSERT INTO tktchng VALUES (" + std::to_string(tn) + ", '" + user + "', " + chngtime +
         ", " + fieldid + ", '" + oldval + "', '" + newval + "');\n";
}

std::string Change(int tn, const std::string& chngtime, const std::string& fieldid,
                   const std::string& oldval = "o", const std::string& newval = "n") {
  return ChangeBy("ann", tn, chngtime, fieldid, oldval, newval);
}

// The stage with the inputs a run without custom fields and versions hands it.
void ConvertChanges(TStageDatabases& db, const TCustomFields& fields = {},
                    const TVersionRows& versionRows = {}) {
  ConvertTicketChanges(db.context(), fields, {}, versionRows, db.notes);
}

}  // namespace

// Each source field on its own ticket, in source order; the row numbers of
// the log count skipped changes too.
TEST(ConvertTicketChanges, FieldNamesFollowTracsTable) {
  struct TCase {
    const char* fieldid;  // SQL expression
    const char* field;    // empty: no row, no log line
    // The values 1 and 2 as the history shows them: priority and severity
    // by the names the ticket rows hold.
    const char* oldShown = "1";
    const char* newShown = "2";
  };
  const TCase cases[] = {
      {"'origtime'", "time"},
      {"'assignedto'", "owner"},
      {"'derivedfrom'", ""},
      {"'severity'", "priority", "Critical", "High"},
      {"'priority'", "severity", "Easy", "Average"},
      {"'subsystem'", "component"},
      {"'owner'", "reporter"},
      {"'title'", "summary"},
      {"'contact'", "cc"},
      {"'status'", "status"},
      {"'version'", "version"},
      {"'type'", "type"},
      {"'Title'", "Title"},
      {"''", ""},
      {"NULL", ""},
      {"'extra1'", "due_date"},
      {"'extra2'", ""},
      {"'extra3'", "found_in"},
      {"'description'", "description"},
  };
  std::string sql;
  int tn = 1;
  for (const TCase& c : cases) sql += Change(tn++, "100", c.fieldid, "1", "2");
  TStageDatabases db(TTracTarget::Old, sql);

  // Slot 3's label is one Trac would not take as a name.
  ConvertChanges(db, Slots({{1, "Due_Date", "due_date"}, {3, "Found-In", "found_in"}}));

  TRows expectedRows;
  TLines expectedLog;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string field = cases[i].field;
    if (field.empty()) continue;
    const std::string row = std::to_string(i + 1);
    expectedRows.push_back({row, "100", "ann", field, cases[i].oldShown, cases[i].newShown});
    expectedLog.push_back(row + " " + row + " ann " + field);
  }
  expectedLog.push_back("Ticket changes: " + std::to_string(std::size(cases)) + " read, " +
                        std::to_string(expectedRows.size()) + " written, " +
                        std::to_string(std::size(cases) - expectedRows.size()) + " left out");
  EXPECT_EQ(db.Target(kChangeRows), expectedRows);
  EXPECT_EQ(db.log.lines, expectedLog);
  // The closing report says what was left out and why.
  EXPECT_EQ(db.notes.leftOut,
            (std::vector<std::string>{
                "2 ticket changes without a field name",
                "derivedfrom: 1 ticket change, a field Trac does not have",
                "extra2: 1 ticket change, a custom field without a label in CVSTrac"}));
}

// Remarks and the parent ticket change fields of their own, at the time
// CVSTrac gives; the parent reads as Trac's link to it.
TEST(ConvertTicketChanges, RemarksAndParentsChangeTheirOwnFields) {
  TStageDatabases db(TTracTarget::Old, Change(1, "100", "'remarks'", "was \"old\"", "is \"new\"") +
                                           Change(1, "100", "'description'", "d1", "d2") +
                                           Change(2, "100", "'derivedfrom'", "0", "1") +
                                           Change(2, "200", "'derivedfrom'", "1", ""));

  ConvertChanges(db, TCustomFields::FromLabels({}));

  EXPECT_EQ(db.Target(kChangeRows),
            (TRows{{"1", "100", "ann", "remarks", "was \"old\"", "is \"new\""},
                   {"1", "100", "ann", "description", "d1", "d2"},
                   {"2", "100", "ann", "derivedfrom", "", "#1"},
                   {"2", "200", "ann", "derivedfrom", "#1", ""}}));
  EXPECT_EQ(db.log.lines[0], "1 1 ann remarks");
}

// Trac keeps one change per (ticket, time, field). Changes that CVSTrac
// stamped with the same second move on by one time unit of the target until
// their place is free, in the order they come; a change of a field the edit
// already changed takes the edit's next time, one that no edit holds yet.
struct TCollisionCase {
  TTracTarget target;
  std::vector<std::string> times;  // of the rows below, in order
};

void PrintTo(const TCollisionCase& c, std::ostream* out) {
  *out << (c.target == TTracTarget::Old ? "Trac 0.11, seconds" : "Trac 1.6, microseconds");
}

class ConvertTicketChangesCollisions : public ::testing::TestWithParam<TCollisionCase> {};

TEST_P(ConvertTicketChangesCollisions, SameSecondChangesAreAllKept) {
  const std::string source =
      Change(1, "100", "'status'", "new", "open") +      // 100
      Change(1, "100", "'status'", "open", "fixed") +    // same field, same second
      Change(1, "100", "'status'", "fixed", "closed") +  // and once more
      Change(1, "101", "'status'", "closed", "open") +   // lands on a moved one
      Change(2, "100", "'status'", "new", "open") +      // another ticket: free
      Change(1, "101", "'description'", "", "r") +       // lands on a moved one
      Change(1, "101", "'description'", "a", "b") +      // and again
      Change(1, "101", "'type'", "x", "y");              // another field: free
  TStageDatabases db(GetParam().target, source);

  ConvertChanges(db);

  const TRows rows =
      db.Target("SELECT ticket, time, field, newvalue FROM ticket_change ORDER BY rowid;");
  const std::vector<std::string>& t = GetParam().times;
  EXPECT_EQ(rows, (TRows{{"1", t[0], "status", "open"},
                         {"1", t[1], "status", "fixed"},
                         {"1", t[2], "status", "closed"},
                         {"1", t[3], "status", "open"},
                         {"2", t[4], "status", "open"},
                         {"1", t[5], "description", "r"},
                         {"1", t[6], "description", "b"},
                         {"1", t[7], "type", "y"}}));
  EXPECT_EQ(db.log.lines.size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(
    BothUnits, ConvertTicketChangesCollisions,
    ::testing::Values(TCollisionCase{TTracTarget::Old,
                                     {"100", "101", "102", "103", "100", "101", "103", "101"}},
                      TCollisionCase{TTracTarget::New,
                                     {"100000000", "100000001", "100000002", "101000000",
                                      "100000000", "101000000", "101000001", "101000000"}}),
    [](const ::testing::TestParamInfo<TCollisionCase>& param) {
      return param.param.target == TTracTarget::Old ? "Seconds" : "Microseconds";
    });

// Trac shows the changes of one ticket at one time as one edit by one
// author: edits of different people in the same second get times of their
// own, one unit after the other, and each keeps all of its fields together.
TEST(ConvertTicketChanges, EditsOfDifferentAuthorsInOneSecondStayApart) {
  const std::string source =
      ChangeBy("ann", 1, "100", "'status'") + ChangeBy("bob", 1, "100", "'status'") +
      ChangeBy("ann", 1, "100", "'assignedto'") + ChangeBy("bob", 1, "100", "'title'") +
      ChangeBy("cy", 1, "100", "'title'") + ChangeBy("bob", 1, "101", "'type'") +
      ChangeBy("cy", 1, "101", "'type'") + ChangeBy("bob", 2, "100", "'status'") +
      ChangeBy("bob", 1, "100", "'status'");  // bob's field again: his next time
  for (const auto& [target, unit] :
       {std::pair{TTracTarget::Old, 1LL}, std::pair{TTracTarget::New, 1000000LL}}) {
    TStageDatabases db(target, source);

    ConvertChanges(db);

    const auto at = [&](long long seconds, long long units) {
      return std::to_string(seconds * unit + units);
    };
    // In seconds, bob's 100 moves to 101 and cy's to 102; bob's own 101 then
    // joins the time he holds, cy's moves on past everything held.
    const TRows expected =
        unit == 1 ? TRows{{"1", "100", "ann", "status"}, {"1", "101", "bob", "status"},
                          {"1", "100", "ann", "owner"},  {"1", "101", "bob", "summary"},
                          {"1", "102", "cy", "summary"}, {"1", "101", "bob", "type"},
                          {"1", "103", "cy", "type"},    {"2", "100", "bob", "status"},
                          {"1", "104", "bob", "status"}}
                  : TRows{{"1", at(100, 0), "ann", "status"}, {"1", at(100, 1), "bob", "status"},
                          {"1", at(100, 0), "ann", "owner"},  {"1", at(100, 1), "bob", "summary"},
                          {"1", at(100, 2), "cy", "summary"}, {"1", at(101, 0), "bob", "type"},
                          {"1", at(101, 1), "cy", "type"},    {"2", at(100, 0), "bob", "status"},
                          {"1", at(100, 3), "bob", "status"}};
    EXPECT_EQ(db.Target("SELECT ticket, time, author, field FROM ticket_change ORDER BY rowid;"),
              expected);
    EXPECT_EQ(db.notes.movedChangeTimes, 5);
  }
}

// However many changes share a ticket, a second and a field, each gets the
// next time of its own: 5,000 of them end 4,999 units after the first. (How
// fast that goes is the benchmark's business.)
TEST(ConvertTicketChanges, ManyChangesOfOneFieldInOneSecond) {
  constexpr int kCount = 5000;
  std::string source = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(kCount) +
                       ") INSERT INTO tktchng SELECT 1, 'ann', 100, 'status', i, i + 1 FROM n;\n";
  TStageDatabases db(TTracTarget::New, source);
  // One commit per change: spare the disk the waits for each.
  db.context().Target().RunStatement("PRAGMA synchronous = OFF;");

  ConvertChanges(db);

  EXPECT_EQ(db.Target("SELECT count(DISTINCT time), min(time), max(time), "
                      "sum(time - 100000000 = oldvalue - 1) FROM ticket_change;"),
            (TRows{{std::to_string(kCount), "100000000", std::to_string(100000000 + kCount - 1),
                    std::to_string(kCount)}}));
  EXPECT_EQ(db.notes.movedChangeTimes, kCount - 1);
}

// The history names priorities, severities and versions as the ticket rows
// do: the numbers by the fixed tables (clamped alike), a version by the
// spelling of the version row it names.
TEST(ConvertTicketChanges, ValuesSpeltAsTheTicketRowsSpellThem) {
  TStageDatabases db(TTracTarget::Old, Change(1, "100", "'priority'", "3", "0") +
                                           Change(1, "101", "'severity'", "9", "x") +
                                           Change(1, "102", "'version'", " v2.0 ", "V1.0") +
                                           Change(1, "103", "'version'", "", "3.0"));
  TVersionRows versionRows;
  versionRows.Add("V2.0");
  versionRows.Add("v1.0");

  ConvertChanges(db, {}, versionRows);

  EXPECT_EQ(db.Target("SELECT field, oldvalue, newvalue FROM ticket_change ORDER BY time;"),
            (TRows{{"severity", "Hard", "Easy"},
                   {"priority", "Negligible", "Critical"},
                   {"version", "V2.0", "v1.0"},
                   {"version", "", "3.0"}}));
}

// Changes of type and subsystem name the values as Trac's lists do.
TEST(ConvertTicketChanges, TypesAndComponentsUnderTheirListsNames) {
  TStageDatabases db(TTracTarget::Old,
                     "INSERT INTO enums VALUES ('type', 1, 'new', 'Enhancement', '');"
                     "INSERT INTO enums VALUES ('type', 2, 'code', 'Code Defect', '');"
                     "INSERT INTO enums VALUES ('subsys', 1, 'core', 'Core Engine', '');" +
                         Change(1, "100", "'type'", "new", "code") +
                         Change(1, "101", "'subsystem'", "", "core") +
                         Change(1, "102", "'type'", "code", "gone"));
  const TEnumNames enums = ConvertEnums(db.context());

  ConvertTicketChanges(db.context(), {}, enums, {}, db.notes);

  EXPECT_EQ(db.Target("SELECT field, oldvalue, newvalue FROM ticket_change ORDER BY time;"),
            (TRows{{"type", "Enhancement", "Code Defect"},
                   {"component", "", "Core Engine"},
                   {"type", "Code Defect", "gone"}}));
}
