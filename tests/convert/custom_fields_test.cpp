/*
 * Tests the custom field stage in its two steps. ReadCustomFieldLabels fills the context's five
 * slots from the extraN_name rows of the config table. WriteCustomFieldDeclarations then turns
 * those labels into the [ticket-custom] section of Trac.ini.custom and stores in each slot the
 * field name the ticket stages use. The write step works from the slots the read step left, so
 * every test reads first. Each failure is checked for what it leaves in the slots.
 */
#include "convert/custom_fields.h"

#include <gtest/gtest.h>

#include "convert/conversion_error.h"
#include "convert/custom_field_names.h"
#include "db/sqlite_exception.h"
#include "tests/convert/stage_databases.h"

namespace {

// Only the three strings the tests check, compared together so that one expectation covers every
// slot; the printer below makes a mismatch readable.
struct TSlotState {
  std::string label;
  std::string configuredLabel;
  std::string fieldName;
  bool operator==(const TSlotState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSlotState& slot) {
  return out << "{'" << slot.label << "', '" << slot.configuredLabel << "', '" << slot.fieldName
             << "'}";
}

std::vector<TSlotState> SlotsOf(TConversionContext& context) {
  std::vector<TSlotState> slots;
  for (const TCustomFieldSlot& slot : context.CustomFieldSlot) {
    slots.push_back({slot.label, slot.configuredLabel, slot.fieldName});
  }
  return slots;
}

}  // namespace

// Only "extra", a digit 1 to 5, any character, "name" names a label, case
// significant; values lose their blanks at both ends; the last row of a slot
// wins, even when it leaves the slot empty.
TEST(ReadCustomFieldLabels, LabelRowsAndTheirValues) {
  // Slot 2 ends as Target because extra2_names comes later and still counts: text after "name" is
  // allowed. Slot 3 ends empty because extra3_nameless is its last row, and its blanks and newline
  // trim to nothing.
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO config VALUES ('extra1_name', '  Due Date' || char(9));
    INSERT INTO config VALUES ('extra2_name', 'Build');
    INSERT INTO config VALUES ('extra2_names', 'Target');
    INSERT INTO config VALUES ('extra3_name', 'Gone');
    INSERT INTO config VALUES ('extra3_nameless', ' ' || char(10) || ' ');
    INSERT INTO config VALUES ('extra4-name', 'A  B');
    INSERT INTO config VALUES ('extra5_name', 'Customer "Ref"');
    INSERT INTO config VALUES ('extra6_name', 'Six');
    INSERT INTO config VALUES ('extra0_name', 'Zero');
    INSERT INTO config VALUES ('EXTRA1_NAME', 'Upper');
    INSERT INTO config VALUES ('extra1_Name', 'Mixed');
    INSERT INTO config VALUES ('extra12_name', 'Twelve');
    INSERT INTO config VALUES ('extra 1_name', 'Spaced');
    INSERT INTO config VALUES ('extra1_nam', 'Short');
    INSERT INTO config VALUES ('extra1_desc', 'Not a label');
  )sql");
  // The preset is replaced by the empty slot 3, field name included.
  db.SetSlot(3, "Stale", "stale");

  ReadCustomFieldLabels(db.context());

  // The count covers every row the query read, 15, not only the label rows.
  EXPECT_EQ(db.log.lines, TLines{"Config: 15"});
  EXPECT_EQ(SlotsOf(db.context()), (std::vector<TSlotState>{{"Due Date", "Due Date", ""},
                                                            {"Target", "Target", ""},
                                                            {"", "", ""},
                                                            {"A  B", "A  B", ""},
                                                            {"Customer \"Ref\"",
                                                             "Customer \"Ref\"", ""}}));
}

TEST(ReadCustomFieldLabels, MissingColumnStopsBeforeAnySlotIsSet) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    DROP TABLE config;
    CREATE TABLE config(name text primary key);
    INSERT INTO config VALUES ('extra1_name');
  )sql");
  // Even this preset ends empty: after the failure all five slots are default.
  db.SetSlot(1, "Stale", "stale");

  try {
    ReadCustomFieldLabels(db.context());
    FAIL() << "expected a failure";
  } catch (const ESQLiteException& e) {
    // The missing column surfaces as SQLite's exception when the row is read, after the row count
    // has already been logged.
    EXPECT_STREQ(e.what(), "Field not found in dataset: value");
  }
  EXPECT_EQ(db.log.lines, TLines{"Config: 1"});
  EXPECT_EQ(SlotsOf(db.context()), std::vector<TSlotState>(5));
}

// The declarations, CRLF lines, in slot order. A label Trac takes as it is
// keeps the plain line; any other gets a name Trac accepts and a line with
// the label as configured. The slots keep the underscored label and the
// field name the ticket stages write.
TEST(WriteCustomFieldDeclarations, PlainAndDerivedNamesInSlotOrder) {
  // Inserted out of slot order: slot 5 comes first here, yet its line is last in the file.
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO config VALUES ('extra5_name', 'Due Date');
    INSERT INTO config VALUES ('extra1_name', 'Platform');
    INSERT INTO config VALUES ('extra2_name', 'platform');
    INSERT INTO config VALUES ('extra3_name', 'Gr' || X'F6DF' || 'e "Kunde"');
    INSERT INTO config VALUES ('extra4_name', 'Two' || char(13, 10) || 'Lines');
  )sql");
  // The file is written in the current directory, so the test moves into the scratch folder first.
  TCurrentDirectory cwd(db.Folder());
  WriteFile(db.File("Trac.ini.custom"), "old content that must go\n");

  ReadCustomFieldLabels(db.context());
  WriteCustomFieldDeclarations(db.context());

  // Platform keeps its configured spelling as the key because it lowercases to an accepted name.
  // Slot 2 collides with it and gets platform_2 plus a label line. Slot 4's CR LF reads as two
  // spaces in its label line. Slot 5's space became an underscore before naming, so Due_Date is
  // accepted and needs no label line.
  EXPECT_EQ(ReadFile(db.File("Trac.ini.custom")),
            "[ticket-custom]\r\n"
            "Platform = text\r\n"
            "platform_2 = text\r\n"
            "platform_2.label = platform\r\n"
            "gr__e__kunde_ = text\r\n"
            "gr__e__kunde_.label = Gr\xC3\xB6\xC3\x9F" "e \"Kunde\"\r\n"
            "two__lines = text\r\n"
            "two__lines.label = Two  Lines\r\n"
            "Due_Date = text\r\n");
  // In the stored label only spaces become underscores; slot 4's CR LF and slot 3's quotes stay,
  // and configuredLabel keeps the text as read.
  EXPECT_EQ(SlotsOf(db.context()),
            (std::vector<TSlotState>{
                {"Platform", "Platform", "platform"},
                {"platform", "platform", "platform_2"},
                {"Gr\xC3\xB6\xC3\x9F" "e_\"Kunde\"", "Gr\xC3\xB6\xC3\x9F" "e \"Kunde\"",
                 "gr__e__kunde_"},
                {"Two\r\nLines", "Two\r\nLines", "two__lines"},
                {"Due_Date", "Due Date", "due_date"}}));
}

TEST(WriteCustomFieldDeclarations, NoLabelsGiveTheSectionLineAlone) {
  TStageDatabases db(TTracTarget::Old, "");
  TCurrentDirectory cwd(db.Folder());

  ReadCustomFieldLabels(db.context());
  WriteCustomFieldDeclarations(db.context());

  // With an empty config, the log still reports the count of zero.
  EXPECT_EQ(db.log.lines, TLines{"Config: 0"});
  EXPECT_EQ(ReadFile(db.File("Trac.ini.custom")), "[ticket-custom]\r\n");
}

// Here the name is taken by a folder, which no one can open as a file.
TEST(WriteCustomFieldDeclarations, FileThatCannotBeWrittenStopsTheRun) {
  TStageDatabases db(TTracTarget::Old, "INSERT INTO config VALUES ('extra1_name', 'Due Date');");
  TCurrentDirectory cwd(db.Folder());
  std::filesystem::create_directory(db.File("Trac.ini.custom"));

  ReadCustomFieldLabels(db.context());
  try {
    WriteCustomFieldDeclarations(db.context());
    FAIL() << "expected a failure";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(Contains(e.what(), "Trac.ini.custom")) << e.what();
  }
  // Labels read earlier stay in their slots when writing fails.
  EXPECT_EQ(db.context().CustomFieldSlot[0].configuredLabel, "Due Date");
}

// Trac's names are ^[a-z][a-z0-9_]+$ and none of its own; anything else is
// made from the label, one underscore per character, never per byte.
TEST(TracFieldName, AcceptedDerivedAndCollidingNames) {
  struct TCase {
    const char* label;
    std::vector<std::string> taken;
    const char* name;
    bool derived;
  };
  // The first four labels already fit and stay plain. The others get one underscore per rejected
  // character, the custom_ prefix, or a numeric suffix.
  const TCase cases[] = {
      {"Platform", {}, "platform", false},
      {"Found_In_Build", {}, "found_in_build", false},
      {"A__B", {}, "a__b", false},
      {"x1", {}, "x1", false},
      {"Platform/System", {}, "platform_system", true},
      {"Customer_\"Ref\"", {}, "customer__ref_", true},
      {"Keywords", {}, "custom_keywords", true},
      {"ID", {}, "custom_id", true},
      {"or", {}, "custom_or", true},
      {"X", {}, "custom_x", true},
      {"2nd_Build", {}, "custom_2nd_build", true},
      {"_x", {}, "custom__x", true},
      {"Gr\xC3\xB6\xC3\x9F" "e", {}, "gr__e", true},
      {"\xC3\x9Cnit", {}, "custom__nit", true},
      {"\xE6\x97\xA5\xE4\xBB\x98", {}, "custom___", true},
      {"\xF0\x9F\x90\x9B", {}, "custom__", true},
      {"Tab\there", {}, "tab_here", true},
      {"Platform", {"platform"}, "platform_2", true},
      {"PLATFORM", {"platform", "platform_2"}, "platform_3", true},
      {"platform_2", {"platform", "platform_2"}, "platform_2_2", true},
      {"Keywords", {"custom_keywords"}, "custom_keywords_2", true},
      {"Other", {"platform"}, "other", false},
  };
  for (const TCase& c : cases) {
    const TTracFieldName field = TracFieldName(c.label, c.taken);
    EXPECT_EQ(field.name, c.name) << "label '" << c.label << "'";
    EXPECT_EQ(field.derived, c.derived) << "label '" << c.label << "'";
  }
}
