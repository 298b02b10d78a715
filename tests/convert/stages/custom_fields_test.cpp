#include <gtest/gtest.h>

#include <filesystem>

#include "convert/conversion_error.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

struct TFieldState {
  std::string sourceColumn;
  std::string configuredLabel;
  std::string name;
  bool derived = false;
  bool operator==(const TFieldState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TFieldState& field) {
  return out << "{" << field.sourceColumn << ", '" << field.configuredLabel << "', '" << field.name
             << "', " << (field.derived ? "derived" : "as is") << "}";
}

std::vector<TFieldState> FieldsOf(const TCustomFields& custom) {
  std::vector<TFieldState> fields;
  for (const TCustomFieldSlot& field : custom.All()) {
    fields.push_back({field.sourceColumn, field.configuredLabel, field.name, field.derived});
  }
  return fields;
}

}  // namespace

// Only "extra", a digit 1 to 5, any character, "name" names a label, case
// significant; values lose their blanks at both ends; the last row of a slot
// wins, even when it leaves the slot empty.
TEST(ReadCustomFieldLabels, LabelRowsAndTheirValues) {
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

  const TCustomFields fields = ReadCustomFieldLabels(db.context(), db.notes);

  EXPECT_EQ(db.log.lines, TLines{"Custom ticket fields: 15 settings read, 6 fields labelled"});
  EXPECT_EQ(FieldsOf(fields),
            (std::vector<TFieldState>{{"extra1", "Due Date", "due_date", false},
                                      {"extra2", "Target", "target", false},
                                      {"extra4", "A  B", "a__b", false},
                                      {"extra5", "Customer \"Ref\"", "customer__ref_", true},
                                      {"remarks", "Remarks", "remarks", false},
                                      {"derivedfrom", "Derived From", "derivedfrom", false}}));
}

// CVSTrac's remarks and parent ticket get the next free name when a
// configured field has theirs.
TEST(ReadCustomFieldLabels, RemarksAndParentYieldTheirNamesToConfiguredFields) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO config VALUES ('extra1_name', 'Remarks');
    INSERT INTO config VALUES ('extra2_name', 'derivedfrom');
  )sql");

  const TCustomFields fields = ReadCustomFieldLabels(db.context(), db.notes);

  EXPECT_EQ(FieldsOf(fields),
            (std::vector<TFieldState>{{"extra1", "Remarks", "remarks", false},
                                      {"extra2", "derivedfrom", "derivedfrom", false},
                                      {"remarks", "Remarks", "remarks_2", true},
                                      {"derivedfrom", "Derived From", "derivedfrom_2", true}}));
  EXPECT_EQ(db.notes.renamedFields,
            (std::vector<std::string>{"Remarks -> remarks_2", "Derived From -> derivedfrom_2"}));
}

// The declarations, CRLF lines, in slot order. A label Trac takes as it is
// keeps the plain line; any other gets a name Trac accepts and a line with
// the label as configured. The fields keep the label as configured and the
// name the ticket stages write.
TEST(WriteCustomFieldDeclarations, PlainAndDerivedNamesInSlotOrder) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO config VALUES ('extra5_name', 'Due Date');
    INSERT INTO config VALUES ('extra1_name', 'Platform');
    INSERT INTO config VALUES ('extra2_name', 'platform');
    INSERT INTO config VALUES ('extra3_name', 'Gr' || X'F6DF' || 'e "Kunde"');
    INSERT INTO config VALUES ('extra4_name', 'Two' || char(13, 10) || 'Lines');
  )sql");
  WriteFile(db.File("Trac.ini.custom"), "old content that must go\n");

  const TCustomFields fields = ReadCustomFieldLabels(db.context(), db.notes);
  WriteCustomFieldDeclarations(db.context(), fields);

  EXPECT_EQ(ReadFile(db.File("Trac.ini.custom")),
            "[ticket-custom]\r\n"
            "platform = text\r\n"
            "platform.label = Platform\r\n"
            "platform.order = 1\r\n"
            "platform_2 = text\r\n"
            "platform_2.label = platform\r\n"
            "platform_2.order = 2\r\n"
            "gr__e__kunde_ = text\r\n"
            "gr__e__kunde_.label = Gr\xC3\xB6\xC3\x9F"
            "e \"Kunde\"\r\n"
            "gr__e__kunde_.order = 3\r\n"
            "two__lines = text\r\n"
            "two__lines.label = Two  Lines\r\n"
            "two__lines.order = 4\r\n"
            "due_date = text\r\n"
            "due_date.label = Due Date\r\n"
            "due_date.order = 5\r\n"
            "remarks = textarea\r\n"
            "remarks.label = Remarks\r\n"
            "remarks.order = 6\r\n"
            "remarks.format = wiki\r\n"
            "derivedfrom = text\r\n"
            "derivedfrom.label = Derived From\r\n"
            "derivedfrom.order = 7\r\n"
            "derivedfrom.format = wiki\r\n");
  EXPECT_EQ(FieldsOf(fields),
            (std::vector<TFieldState>{{"extra1", "Platform", "platform", false},
                                      {"extra2", "platform", "platform_2", true},
                                      {"extra3",
                                       "Gr\xC3\xB6\xC3\x9F"
                                       "e \"Kunde\"",
                                       "gr__e__kunde_", true},
                                      {"extra4", "Two\r\nLines", "two__lines", true},
                                      {"extra5", "Due Date", "due_date", false},
                                      {"remarks", "Remarks", "remarks", false},
                                      {"derivedfrom", "Derived From", "derivedfrom", false}}));
  // Each name Trac could not take from the label, for a dry run's report.
  EXPECT_EQ(db.notes.renamedFields, (std::vector<std::string>{"platform -> platform_2",
                                                              "Gr\xC3\xB6\xC3\x9F"
                                                              "e \"Kunde\" -> gr__e__kunde_",
                                                              "Two\r\nLines -> two__lines"}));
}

TEST(WriteCustomFieldDeclarations, NoLabelsGiveRemarksAndParentAlone) {
  TStageDatabases db(TTracTarget::Old, "");

  WriteCustomFieldDeclarations(db.context(), ReadCustomFieldLabels(db.context(), db.notes));

  EXPECT_EQ(db.log.lines, (TLines{"Custom ticket fields: 0 settings read, 2 fields labelled",
                                  "Trac.ini.custom: 2 custom fields declared"}));
  EXPECT_EQ(ReadFile(db.File("Trac.ini.custom")),
            "[ticket-custom]\r\nremarks = textarea\r\nremarks.label = Remarks\r\n"
            "remarks.order = 1\r\nremarks.format = wiki\r\nderivedfrom = text\r\n"
            "derivedfrom.label = Derived From\r\nderivedfrom.order = 2\r\n"
            "derivedfrom.format = wiki\r\n");
}

// Here the name is taken by a folder, which no one can open as a file.
TEST(WriteCustomFieldDeclarations, FileThatCannotBeWrittenStopsTheRun) {
  TStageDatabases db(TTracTarget::Old, "INSERT INTO config VALUES ('extra1_name', 'Due Date');");
  std::filesystem::create_directory(db.File("Trac.ini.custom"));

  const TCustomFields fields = ReadCustomFieldLabels(db.context(), db.notes);
  const std::string failure =
      FailureOf<EInOutError>([&] { WriteCustomFieldDeclarations(db.context(), fields); });
  EXPECT_TRUE(Contains(failure, "Trac.ini.custom")) << failure;
}

// A field whose column has choices of its own becomes a select field: no
// choice first, then the choices in CVSTrac's order (by idx), each named by
// its label where that can be an option, then the other values tickets
// hold. Choices of a column without a field are ignored.
TEST(WriteCustomFieldDeclarations, ChoicesMakeASelectField) {
  TStageDatabases db(TTracTarget::Old, R"sql(
    INSERT INTO config VALUES ('extra1_name', 'Platform');
    INSERT INTO config VALUES ('extra2_name', 'Build');
    INSERT INTO enums VALUES ('extra1', 2, 'windows', 'Windows', '');
    INSERT INTO enums VALUES ('extra1', 1, 'linux', 'Linux', '');
    INSERT INTO enums VALUES ('extra1', 10, 'any', 'All|Platforms', '');
    INSERT INTO enums VALUES ('extra1', 3, 'mac', 'macOS', '');
    INSERT INTO enums VALUES ('extra3', 1, 'x', 'X', '');
    INSERT INTO ticket (tn, extra1, extra2) VALUES (1, 'linux', 'b1');
    INSERT INTO ticket (tn, extra1, extra2) VALUES (2, 'bsd', 'b2');
    INSERT INTO ticket (tn, extra1, extra2) VALUES (3, '', NULL);
    INSERT INTO ticket (tn, extra1, extra2) VALUES (4, 'Linux', NULL);
  )sql");

  const TCustomFields fields = ReadCustomFieldLabels(db.context(), db.notes);
  WriteCustomFieldDeclarations(db.context(), fields);

  EXPECT_TRUE(Contains(ReadFile(db.File("Trac.ini.custom")),
                       "platform = select\r\n"
                       "platform.label = Platform\r\n"
                       "platform.order = 1\r\n"
                       "platform.options = |Linux|Windows|macOS|any|bsd\r\n"
                       "build = text\r\n"));
  ASSERT_NE(fields.ForColumn("extra1"), nullptr);
  EXPECT_EQ(fields.ForColumn("extra1")->choices.NameOf("mac"), "macOS");
}
