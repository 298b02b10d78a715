// A run on a CVSTrac project whose text mixes UTF-8 with Windows-1252 bytes,
// whose custom field labels Trac would refuse as names, and whose changes
// share seconds: the result must open in Trac with nothing lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "db/ascii_case.h"
#include "digest/md5.h"
#include "tests/support/test_support.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Password written to password.txt with a CRLF ending; AccountNamedInUtf8 expects the passwd
// digest of "josé:trac:pw", so the line ending must not count as part of the password.
const char* const kLegacyTextPassword = "pw";

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const std::string& text) {
  // Here i always points at a lead byte. length is the number of continuation bytes that must
  // follow it, and low and high bound only the first of those.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // By default a continuation byte is 0x80..0xBF. Lead E0 raises the floor to 0xA0 so there are
    // no overlong three-byte forms, ED lowers the ceiling to 0x9F to exclude surrogates, F0 raises
    // the floor to 0x90, and F4 lowers the ceiling to 0x8F so nothing goes above U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // Leads C0 and C1 fall through to the final else and are rejected, because they could only
    // encode ASCII overlong. For example, "\xC0\xAF" returns false here before any continuation
    // byte is read.
    if (byte >= 0xC2 && byte <= 0xDF)
      length = 1;
    else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 2;
      if (byte == 0xE0) low = 0xA0;
      if (byte == 0xED) high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 3;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The last continuation byte sits at i + length and must lie inside the string. For "\xC3", i
    // is 0, length is 1 and the size is 1, so 1 >= 1 and the function returns false.
    if (i + length >= text.size()) return false;
    for (std::size_t k = 1; k <= length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // Only the first continuation byte uses the narrowed bounds. For "\xED\xA0\x80", high is
      // 0x9F and the byte 0xA0 is above it, so the surrogate is rejected.
      const unsigned min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xBF;
      if (next < min || next > max) return false;
    }
    i += length + 1;
  }
  return true;
}

class LegacyTextRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ExecSql(dir.File("devel.db"), ReadFile(TestFixture("legacy-source.sql")));
    BuildTracFixture(dir.File("trac.db"), "0.11");
    // The CRLF ending is deliberate, so the run has to read the password without its "\r\n".
    WriteFile(dir.File("password.txt"), std::string(kLegacyTextPassword) + "\r\n");
    // Paths are all inside dir, and the tests later read passwd and Trac.ini.custom from that same
    // directory.
    result = RunTracport({"convert", "--source", dir.File("devel.db"), "--target",
                          dir.File("trac.db"), "--password-file", dir.File("password.txt")},
                         "", dir.path());
  }

  // Each row comes back as strings, one per column, so expectations compare plain text bytes.
  TRows Target(const std::string& sql) const { return QueryRows(dir.File("trac.db"), sql); }

  TTempDir dir;
  TProcessResult result;
};

}  // namespace

// Checks the helper itself, so a failure in EveryTextWrittenIsUtf8 can be trusted to be about the
// output.
TEST(Utf8Check, KnowsWellFormedText) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  // Covers a two-byte, a three-byte and a four-byte sequence in one string.
  EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  // A lone byte 0xE9 is a three-byte lead with nothing after it. At i = 3 with size 4, 3 + 2 >= 4,
  // so it is rejected.
  EXPECT_FALSE(IsValidUtf8("caf\xE9"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
}

// Walks every table and every column of the target and checks each value whose SQLite type is
// text. Integers and NULLs are skipped by the typeof filter, so no column type has to be known in
// advance.
TEST_F(LegacyTextRun, EveryTextWrittenIsUtf8) {
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The console output counts as written text too.
  EXPECT_TRUE(IsValidUtf8(result.out));
  for (const auto& table : Target("SELECT name FROM sqlite_master WHERE type = 'table';")) {
    for (const auto& column : Target("SELECT name FROM pragma_table_info('" + table[0] + "');")) {
      for (const auto& value : Target("SELECT \"" + column[0] + "\" FROM \"" + table[0] +
                                      "\" WHERE typeof(\"" + column[0] + "\") = 'text';")) {
        EXPECT_TRUE(IsValidUtf8(value[0])) << table[0] << "." << column[0] << ": " << value[0];
      }
    }
  }
  // The side files must be UTF-8 as well as the database.
  EXPECT_TRUE(IsValidUtf8(ReadFile(dir.File("passwd"))));
  EXPECT_TRUE(IsValidUtf8(ReadFile(dir.File("Trac.ini.custom"))));
}

TEST_F(LegacyTextRun, LegacyBytesReadAsWindows1252) {
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The component is named by its label.
  EXPECT_EQ(Target("SELECT name, description FROM component;"),
            (TRows{{"\xE2\x80\x9Cquery\xE2\x80\x9D", ""}}));
  // UTF-8 and a Windows-1252 euro sign in one field; an undefined byte
  // becomes the control character of the same code.
  EXPECT_EQ(Target("SELECT summary, description, owner FROM ticket WHERE id = 1;"),
            (TRows{{"caf\xC3\xA9 \xE2\x82\xAC 5", "one \xC2\x81tu", "jos\xC3\xA9"}}));
  // Two spellings of one version are one version.
  EXPECT_EQ(Target("SELECT name FROM version;"), (TRows{{"v\xC3\xA4"}}));
  // author <> 'trac' leaves out the target's own WikiStart revision, which the conversion keeps.
  EXPECT_EQ(Target("SELECT author, text FROM wiki WHERE name = 'WikiStart' AND author <> 'trac';"),
            (TRows{{"jos\xC3\xA9", "Wirklichkeit \xC3\xA4"}}));
}

// Two spellings of one name in different encodings are one name, as they
// will be in Trac: one milestone, one page with its versions numbered on.
TEST_F(LegacyTextRun, NamesInTwoEncodingsAreOneName) {
  // The fixture's text has to have converted cleanly before any row is read.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Target("SELECT name, description FROM milestone;"),
            (TRows{{"Caf\xC3\xA9", "Release of Caf\xC3\xA9 by bob"}}));
  // Revisions are numbered on, 1 then 2, across the two spellings, and each revision keeps the
  // spelling it was written with.
  EXPECT_EQ(Target("SELECT name, version, text FROM wiki WHERE author = 'bob' ORDER BY version;"),
            (TRows{{"Caf\xC3\xA9", "1", "one"}, {"CAF\xC3\xA9", "2", "two"}}));
  // A custom value is decoded like the built-in fields.
  EXPECT_EQ(Target("SELECT value FROM ticket_custom WHERE ticket = 2 AND name = 'remarks';"),
            (TRows{{"na\xC3\xAFve"}}));
}

// The account name reaches passwd, and the session's sid, as UTF-8 bytes.
TEST_F(LegacyTextRun, AccountNamedInUtf8) {
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string id = "jos\xC3\xA9";
  // The expected hash is the MD5 of "user:trac:password" taken over the UTF-8 name, written as
  // lowercase hex.
  const std::string hex =
      AsciiLower(DigestToHex(DigestOfText(id + ":trac:" + kLegacyTextPassword)));
  EXPECT_EQ(ReadFile(dir.File("passwd")), id + ":trac:" + hex + "\n");
  EXPECT_EQ(
      Target("SELECT name, value FROM session_attribute WHERE sid = '" + id + "' ORDER BY name;"),
      (TRows{{"email", "jose@example.com"}, {"name", "Jos\xC3\xA9 M\xC3\xBCller"}}));
}

// The run must have succeeded before its side files can be compared.
TEST_F(LegacyTextRun, CustomFieldsUnderNamesTracAccepts) {
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Each character that cannot appear in a name becomes one underscore, and the rest is
  // lowercased. Customer "Ref" gives customer__ref_, and Größe gives gr__e with one underscore per
  // letter, not per byte. Keywords becomes custom_keywords, since keywords is already a column of
  // Trac's ticket table. The second spelling of platform/system gets the suffix _2. Order follows
  // the source, with remarks and derivedfrom last.
  EXPECT_EQ(ReadFile(dir.File("Trac.ini.custom")),
            "[ticket-custom]\r\n"
            "platform_system = text\r\n"
            "platform_system.label = Platform/System\r\n"
            "platform_system.order = 1\r\n"
            "customer__ref_ = text\r\n"
            "customer__ref_.label = Customer \"Ref\"\r\n"
            "customer__ref_.order = 2\r\n"
            "custom_keywords = text\r\n"
            "custom_keywords.label = Keywords\r\n"
            "custom_keywords.order = 3\r\n"
            "gr__e = text\r\n"
            "gr__e.label = Gr\xC3\xBC\xC3\x9F"
            "e\r\n"
            "gr__e.order = 4\r\n"
            "platform_system_2 = text\r\n"
            "platform_system_2.label = platform/system\r\n"
            "platform_system_2.order = 5\r\n"
            "remarks = textarea\r\n"
            "remarks.label = Remarks\r\n"
            "remarks.order = 6\r\n"
            "remarks.format = wiki\r\n"
            "derivedfrom = text\r\n"
            "derivedfrom.label = Derived From\r\n"
            "derivedfrom.order = 7\r\n"
            "derivedfrom.format = wiki\r\n");
  // Every custom field has a row for ticket 1, with an empty value where nothing was set, and each
  // row sits under its renamed field.
  EXPECT_EQ(Target("SELECT name, value FROM ticket_custom WHERE ticket = 1 ORDER BY name;"),
            (TRows{{"custom_keywords", "kw"},
                   {"customer__ref_", "ACME"},
                   {"derivedfrom", ""},
                   {"gr__e", "\xC3\xA4"},
                   {"platform_system", "linux"},
                   {"platform_system_2", "x"},
                   {"remarks", ""}}));
  // Changes are filed under the same renamed fields, including the _2 one.
  EXPECT_EQ(Target("SELECT field, newvalue FROM ticket_change WHERE time = 1300000070 "
                   "ORDER BY field;"),
            (TRows{{"platform_system", "windows"}, {"platform_system_2", "y"}}));
}

// The second status change's old value "active" is the first one's new value. Both end one second
// apart, 50 and 51, so sorting by time keeps the order in which they were made. The same holds for
// 60 and 61.
TEST_F(LegacyTextRun, ChangesInOneSecondKeptInOrder) {
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Target("SELECT time, field, oldvalue, newvalue FROM ticket_change "
                   "WHERE field IN ('status', 'remarks', 'description') ORDER BY time, field;"),
            (TRows{{"1300000050", "status", "new", "active"},
                   {"1300000051", "status", "active", "fixed"},
                   {"1300000060", "remarks", "", "r\xC3\xA9mark"},
                   {"1300000061", "description", "one", "two"}}));
}

// Runs outside the fixture so that --legacy-encoding can be passed.
TEST(LegacyEncodingOption, ChoosesTheEncodingOfStrayBytes) {
  TTempDir dir;
  ExecSql(dir.File("devel.db"), ReadFile(TestFixture("legacy-source.sql")));
  BuildTracFixture(dir.File("trac.db"), "0.11");
  // Here the password file has a plain LF ending.
  WriteFile(dir.File("password.txt"), "pw\n");
  const TProcessResult result =
      RunTracport({"convert", "--source", dir.File("devel.db"), "--target", dir.File("trac.db"),
                   "--password-file", dir.File("password.txt"), "--legacy-encoding", "ISO-8859-2"},
                  "", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // 0xE4 is "ä" in ISO-8859-2 too; 0x93 and 0x94 are control characters
  // there, which the component's name, its label on one line, drops.
  EXPECT_EQ(QueryRows(dir.File("trac.db"), "SELECT name FROM version;"), (TRows{{"v\xC3\xA4"}}));
  // The component name is "query" alone: the two quote bytes are gone.
  EXPECT_EQ(QueryRows(dir.File("trac.db"), "SELECT name, description FROM component;"),
            (TRows{{"query", ""}}));
}
