// Whole runs of "tracport convert" on our own CVSTrac project
// (tests/fixtures/cvstrac-project.sql) into Trac databases of the old and the
// current line: what an administrator finds afterwards. The expected rows are
// worked out by hand from the project's rows.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/ascii_case.h"
#include "digest/md5.h"
#include "tests/support/conversion_folder.h"
#include "tests/support/test_support.h"

namespace {

// Only checks that stat succeeds; used to show that a dry run left no password list behind.
bool ProjectFileExists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// Every account gets this password, spaces included. TConversionFolder is built with it, and the
// passwd digests are computed from it.
const char* const kProjectPassword = "harbour light";

// One Trac target under test: its name for test names, its fixture line, optional SQL run before
// converting, the log's expected first line, the factor from seconds to the target's time unit,
// and whether its wiki table has an ipnr column.
struct TTracTarget {
  const char* name;
  const char* line;       // of tests/fixtures/trac-LINE-*.sql
  const char* adjustSql;  // run on the fixture before the conversion
  // Compared with the first line of the log in LogsEveryStageTicketAndChange.
  const char* versionLine;
  // The factor is 1 when times are in seconds and 1000000 when they are in microseconds; Time()
  // multiplies by it.
  long long timeScale;
  // Checked against the wiki table's columns at the end of
  // HistoryMilestonesVersionsAndWikiRevisions.
  bool wikiHasIpnr;
};

// Lets googletest print a parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const TTracTarget& target, std::ostream* out) { *out << target.name; }

// Inheriting TConversionFolder makes source(), target(), path(), SideFile() and Run() members of
// every test body.
class ConvertProject : public ::testing::TestWithParam<TTracTarget>, protected TConversionFolder {
 protected:
  ConvertProject() : TConversionFolder(kProjectPassword) {}
  using TConversionFolder::Run;  // not the test's own

  // Each test starts from a fresh project and a fresh target of the parameter's line. The
  // adjustSql step lets one 0.11 fixture also stand in for database version 20.
  void SetUp() override {
    BuildFixture(source(), "cvstrac-project.sql");
    BuildTracFixture(target(), GetParam().line);
    ExecSql(target(), GetParam().adjustSql);
  }

  // A time of the source, in seconds, in the target's unit.
  std::string Time(long long seconds) const {
    // Example: for Trac16, Time(1262340000) is "1262340000000000". Done in long long, that is
    // about 1.3e15, well within range.
    return std::to_string(seconds * GetParam().timeScale);
  }
};

}  // namespace

// The whole log, rows included (-v): a line for each step with what it read
// and wrote, the rows in between, then the closing report.
TEST_P(ConvertProject, LogsEveryStageTicketAndChange) {
  // -v adds the row lines between the step lines, which the expected text below spells out in
  // full.
  const TProcessResult result = Run({"--verbose"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Compared whole. The first line depends on the target, and the side-file paths are spliced in
  // from SideFile(), so nothing else may vary between targets.
  EXPECT_EQ(result.out,
            std::string(GetParam().versionLine) +
                "\n"
                "Stays in CVSTrac: 3 check-ins that are not milestones, 0 reports, 2 cross "
                "references between tickets and check-ins, 5 colours of statuses, types and "
                "subsystems\n"
                "Cleared in Trac: tickets, their changes and custom values, ticket types, "
                "statuses, priorities, severities, components, versions, milestones, "
                "permissions, ticket and wiki attachments, the cached repository\n"
                "Permissions of anonymous visitors: 12 written, all viewing\n"
                "Priorities and severities: 5 priorities and 5 severities written\n"
                "Custom ticket fields: 5 settings read, 5 fields labelled\n"
                "Trac.ini.custom: 5 custom fields declared\n"
                "Accounts: 5 read, 4 written with their permissions; passwd: 4 lines\n"
                "status 1 new Not looked at yet #f0e0e0\n"
                "status 2 active Someone works on it #e0f0e0\n"
                "status 3 fixed Fixed, not yet checked #e0e0f0\n"
                "status 4 closed Checked and done #ffffff\n"
                "status 5 defer Put off #f0f0f0\n"
                "type 1 code Code Defect\n"
                "type 2 doc Documentation\n"
                "type 3 wish Enhancement\n"
                "subsys 1 lamp Lamp driver and dimmer\n"
                "subsys 2 clock Flash timing\n"
                "subsys 3 handbook\n"
                "extra1 2 Halogen Halogen bulb\n"
                "extra1 1 LED LED cluster\n"
                "extra1 3 Xenon Xenon arc\n"
                "Ticket types, statuses and components: 14 read, 3 types, 5 statuses and 3 "
                "components written\n"
                "Milestones: 7 check-ins read, 4 milestones written\n"
                "1 code closed ines Lamp stays dark after a power cut\n"
                "2 doc active pavel Handbook: \"flash\" and \"occult\" mixed up\n"
                "3 code fixed ines Flash period drifts by a second a day\n"
                "4 wish new  Dimmer for foggy nights \xE2\x80\x94 brighter, not dimmer\n"
                "6 code defer oskar Clock display shows 24:00 instead of 00:00\n"
                "Tickets: 5 read, 5 written with their custom values, 2 versions\n"
                "trac-admin.commands: 76 commands for custom fields, workflow and new-ticket "
                "defaults\n"
                "1 1 ines status\n"
                "2 1 ines owner\n"
                "3 1 ines status\n"
                "4 1 ines remarks\n"
                "5 1 oskar status\n"
                "6 2 pavel status\n"
                "7 2 pavel priority\n"
                "8 2 ines severity\n"
                "9 2 ines summary\n"
                "10 3 ines lamp_type\n"
                "11 3 ines site\n"
                "12 3 ines status\n"
                "13 3 ines version\n"
                "14 3 ines description\n"
                "15 6 oskar status\n"
                "16 6 oskar seen_by\n"
                "17 3 ines derivedfrom\n"
                "18 3 ines remarks\n"
                "19 3 ines remarks\n"
                "Ticket changes: 19 read, 19 written, 0 left out\n"
                "Wiki pages: 6 revisions read, 6 written, 0 left out\n"
                "Attachments: 0 read, 0 written\n"
                "What the conversion changed beyond a plain copy:\n"
                "  texts read as WINDOWS-1252, not UTF-8: 0\n"
                "  custom fields renamed: 0\n"
                "  statuses renamed: 0\n"
                "  change times moved to a free time: 0\n"
                "  milestones renamed: 0\n"
                "  versions merged: 1\n"
                "    2.0RC -> 2.0rc\n"
                "  left out of trac-admin.commands: 0\n"
                "  attachments renamed: 0\n"
                "  of these numbered, their name being taken: 0\n"
                "  texts translated from CVSTrac's wiki markup into Trac's: 19\n"
                "  of these changed by it: 0\n"
                "  constructs Trac cannot show exactly, their text kept: 0\n"
                "  left out: 0\n"
                "What stayed behind in CVSTrac (Trac got none of it):\n"
                "  3 check-ins that are not milestones (Trac shows check-ins from the repository "
                "itself)\n"
                "  0 reports (Trac's reports are SQL of its own schema)\n"
                "  2 cross references between tickets and check-ins\n"
                "  5 colours of statuses, types and subsystems (Trac colours tickets by "
                "priority)\n"
                "Files the conversion wrote beside the database:\n"
                "  Trac.ini.custom: " +
                SideFile("Trac.ini.custom") +
                "\n"
                "  passwd: " +
                SideFile("passwd") +
                "\n"
                "  trac-admin.commands: " +
                SideFile("trac-admin.commands") +
                "\n"
                "Conversion Completed\n");
}

// Each expected set lists the exact actions the account gets; the comment above each one gives the
// source's letters it comes from.
TEST_P(ConvertProject, AccountsGetPermissionsSessionsAndDigestPasswords) {
  ASSERT_EQ(Run().exitCode, 0);
  const std::map<std::string, std::set<std::string>> expected = {
      // a i j k n o p r s w
      {"setup",
       {"TRAC_ADMIN", "FILE_VIEW", "WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE",
        "TICKET_VIEW", "REPORT_VIEW", "TICKET_MODIFY"}},
      // a d i j k n o q r w
      {"ines",
       {"TRAC_ADMIN", "FILE_VIEW", "WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE",
        "REPORT_ADMIN", "TICKET_VIEW", "REPORT_VIEW", "TICKET_MODIFY"}},
      // i j k n o r w
      {"oskar",
       {"FILE_VIEW", "WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE", "TICKET_VIEW",
        "REPORT_VIEW", "TICKET_MODIFY"}},
      // j k n r
      {"pavel",
       {"WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE", "TICKET_VIEW", "REPORT_VIEW"}},
  };
  // FirstColumn's result is compared with a set, so the order of rows does not matter, but extra
  // actions do.
  for (const auto& [user, actions] : expected) {
    EXPECT_EQ(FirstColumn(Target("SELECT action FROM permission WHERE username = '" + user + "';")),
              actions)
        << user;
  }
  // Visitors (anonymous: j n r) read the wiki and tickets and open tickets.
  const std::set<std::string> visitors =
      FirstColumn(Target("SELECT action FROM permission WHERE username = 'anonymous';"));
  // Only these three are required for anonymous; other viewing actions may also be present.
  for (const char* action : {"WIKI_VIEW", "TICKET_VIEW", "TICKET_CREATE"}) {
    EXPECT_TRUE(visitors.count(action)) << action;
  }

  // Names and addresses that Trac shows, behind a session it can see. The
  // visitors' "anonymous" is no account: no session, no password.
  EXPECT_EQ(Target("SELECT sid, value FROM session_attribute WHERE name = 'name' ORDER BY sid;"),
            (TRows{{"ines", "In\xC3\xAAs Carvalho"},
                   {"oskar", "Oskar \"Ossi\" Berg"},
                   {"pavel", "Pavel Nov\xC3\xA1k"},
                   {"setup", "Setup account"}}));
  // Only non-empty addresses are compared, so accounts without one need not leave a row.
  EXPECT_EQ(Target("SELECT sid, value FROM session_attribute WHERE name = 'email' AND value <> '' "
                   "ORDER BY sid;"),
            (TRows{{"ines", "ines@lantern.example"}, {"oskar", "oskar@lantern.example"}}));
  // Every account has an authenticated session with last_visit 0.
  EXPECT_EQ(
      Target("SELECT sid, authenticated, last_visit FROM session ORDER BY sid;"),
      (TRows{{"ines", "1", "0"}, {"oskar", "1", "0"}, {"pavel", "1", "0"}, {"setup", "1", "0"}}));

  // One digest line per account, in the source's order, readable by its owner only.
  std::string passwd;
  // Lines are in the source's account order. Each is "user:trac:" plus the lowercase MD5 hex of
  // "user:trac:password".
  for (const char* user : {"setup", "ines", "oskar", "pavel"}) {
    const std::string a1 = std::string(user) + ":trac:" + kProjectPassword;
    passwd += std::string(user) + ":trac:" + AsciiLower(DigestToHex(DigestOfText(a1))) + "\n";
  }
  EXPECT_EQ(ReadFile(SideFile("passwd")), passwd);
  struct stat info {};
  ASSERT_EQ(stat(SideFile("passwd").c_str(), &info), 0);
  // Only the owner may read or write the passwd file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// With --password-per-user each account gets a password of its own, listed
// for the administrator in the named file (owner only) and digested into
// "passwd"; none of them appears in the log, and a dry run writes no list.
TEST_P(ConvertProject, PasswordsOfTheirOwnAreListedAndDigested) {
  // A name with a space, so the path has to be handled as one argument.
  const std::string list = SideFile("initial passwords");
  const std::vector<std::string> args{
      "convert", "--source", source(), "--target", target(), "--password-per-user", list};
  // The dry run uses the same arguments plus --dry-run and must not create the list.
  std::vector<std::string> dryArgs = args;
  dryArgs.push_back("--dry-run");
  const TProcessResult dry = RunTracport(dryArgs, "", path());
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_FALSE(ProjectFileExists(list));

  // The real run has to create the list, readable by its owner only.
  const TProcessResult result = RunTracport(args, "", path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  struct stat info {};
  ASSERT_EQ(stat(list.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The list is expected to hold one "user password" line per account, in this order and nothing
  // else.
  const std::vector<std::string> accounts{"setup", "ines", "oskar", "pavel"};
  std::string expectedPasswd;
  std::set<std::string> passwords;
  std::size_t start = 0;
  const std::string listed = ReadFile(list);
  for (const std::string& user : accounts) {
    // start walks the list one line at a time, and a missing newline ends the test.
    const std::size_t end = listed.find('\n', start);
    ASSERT_NE(end, std::string::npos) << listed;
    const std::string line = listed.substr(start, end - start);
    start = end + 1;
    ASSERT_EQ(line.substr(0, user.size() + 1), user + " ") << line;
    const std::string password = line.substr(user.size() + 1);
    EXPECT_EQ(password.size(), 16u) << line;
    EXPECT_EQ(
        password.find_first_not_of("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"),
        std::string::npos)
        << line;
    // A password may appear on neither standard output nor standard error.
    EXPECT_FALSE(Contains(result.out + result.err, password));
    passwords.insert(password);
    const std::string a1 = user + ":trac:" + password;
    expectedPasswd += user + ":trac:" + AsciiLower(DigestToHex(DigestOfText(a1))) + "\n";
  }
  // No line may follow the last account.
  EXPECT_EQ(start, listed.size()) << listed;
  // No two accounts share a password.
  EXPECT_EQ(passwords.size(), accounts.size());
  // passwd holds the digests of the listed passwords, in the same order.
  EXPECT_EQ(ReadFile(SideFile("passwd")), expectedPasswd);
}

// CVSTrac's severity becomes Trac's priority and its priority Trac's
// severity, each level with a name of its own; types, components and the
// choices of a custom field are named by their labels, statuses keep their
// keys; the remarks and the ticket a ticket was derived from are custom
// fields of their own.
TEST_P(ConvertProject, TicketsCustomFieldsEnumerationsAndComponents) {
  // Severity and priority swap places: CVSTrac's severity fills Trac's priority column and
  // CVSTrac's priority fills its severity column. Times are scaled to the target's unit.
  ASSERT_EQ(Run().exitCode, 0);
  EXPECT_EQ(
      Target("SELECT id, type, time, changetime, component, priority, severity, owner, reporter, "
             "cc, version, milestone, status, resolution, keywords FROM ticket ORDER BY id;"),
      (TRows{
          {"1", "Code Defect", Time(1262340000), Time(1263200000), "Lamp driver and dimmer", "High",
           "Easy", "ines", "oskar", "oskar@lantern.example", "1.0", "", "closed", "fixed", ""},
          {"2", "Documentation", Time(1262426400), Time(1262600000), "handbook", "Trivial", "Hard",
           "pavel", "pavel", "", "1.0", "", "active", "", ""},
          {"3", "Code Defect", Time(1262512800), Time(1263000000), "Flash timing", "Critical",
           "Average", "ines", "ines", "", "2.0rc", "", "fixed", "", ""},
          {"4", "Enhancement", Time(1262599200), Time(1262599200), "Lamp driver and dimmer",
           "Negligible", "Hardest", "", "anonymous", "", "2.0rc", "", "new", "", ""},
          {"6", "Code Defect", Time(1262685600), Time(1262772000), "Flash timing", "Low",
           "Very Hard", "oskar", "oskar", "", "", "", "defer", "", ""}}));
  // The em dash in ticket 4's summary arrives as UTF-8.
  EXPECT_EQ(Target("SELECT summary, description FROM ticket WHERE id IN (1, 4) ORDER BY id;"),
            (TRows{{"Lamp stays dark after a power cut",
                    "After the mains come back the lamp waits for the next full minute."},
                   {"Dimmer for foggy nights \xE2\x80\x94 brighter, not dimmer",
                    "In fog the light should go to full power."}}));

  // lamp_type is a select whose options are its choices' labels, written with a leading "|".
  EXPECT_EQ(ReadFile(SideFile("Trac.ini.custom")),
            "[ticket-custom]\r\n"
            "lamp_type = select\r\nlamp_type.label = Lamp Type\r\nlamp_type.order = 1\r\n"
            "lamp_type.options = |LED cluster|Halogen bulb|Xenon arc|Sodium\r\n"
            "site = text\r\nsite.label = Site\r\nsite.order = 2\r\n"
            "seen_by = text\r\nseen_by.label = Seen By\r\nseen_by.order = 3\r\n"
            "remarks = textarea\r\nremarks.label = Remarks\r\nremarks.order = 4\r\n"
            "remarks.format = wiki\r\n"
            "derivedfrom = text\r\nderivedfrom.label = Derived From\r\nderivedfrom.order = 5\r\n"
            "derivedfrom.format = wiki\r\n");
  // Only non-empty values are listed here; the count below includes the empty ones.
  EXPECT_EQ(Target("SELECT ticket, name, value FROM ticket_custom WHERE value <> '' "
                   "ORDER BY ticket, name;"),
            (TRows{{"1", "lamp_type", "LED cluster"},
                   {"1", "remarks", "The driver now starts at once."},
                   {"1", "seen_by", "fisherman"},
                   {"1", "site", "North pier"},
                   {"3", "derivedfrom", "#1"},
                   {"3", "lamp_type", "Halogen bulb"},
                   {"3", "remarks", "Now taken from the radio clock."},
                   {"3", "site", "South breakwater"},
                   {"4", "lamp_type", "Sodium"},
                   {"4", "seen_by", "ferry crew"},
                   {"4", "site", "North pier"},
                   {"6", "lamp_type", "LED cluster"}}));
  // 25 is 5 tickets times 5 custom fields, so every ticket has a row for every field, even an
  // empty one.
  EXPECT_EQ(Target("SELECT count(*) FROM ticket_custom;"), (TRows{{"25"}}));

  // value is cast because it is stored as text and would otherwise sort "10" before "2".
  EXPECT_EQ(Target("SELECT type, name, value FROM enum WHERE type <> 'resolution' "
                   "ORDER BY type, CAST(value AS INTEGER);"),
            (TRows{{"priority", "Critical", "1"},
                   {"priority", "High", "2"},
                   {"priority", "Low", "3"},
                   {"priority", "Trivial", "4"},
                   {"priority", "Negligible", "5"},
                   {"severity", "Easy", "1"},
                   {"severity", "Average", "2"},
                   {"severity", "Hard", "3"},
                   {"severity", "Very Hard", "4"},
                   {"severity", "Hardest", "5"},
                   {"status", "new", "1"},
                   {"status", "active", "2"},
                   {"status", "fixed", "3"},
                   {"status", "closed", "4"},
                   {"status", "defer", "5"},
                   {"ticket_type", "Code Defect", "1"},
                   {"ticket_type", "Documentation", "2"},
                   {"ticket_type", "Enhancement", "3"}}));
  // The target's own resolutions stay.
  EXPECT_EQ(Target("SELECT name FROM enum WHERE type = 'resolution' ORDER BY value;"),
            (TRows{{"fixed"}, {"invalid"}, {"duplicate"}}));
  // Components are named by their labels. handbook has no label, so its key is kept.
  EXPECT_EQ(
      Target("SELECT name, owner, description FROM component ORDER BY name;"),
      (TRows{{"Flash timing", "", ""}, {"Lamp driver and dimmer", "", ""}, {"handbook", "", ""}}));
}

// A plain run, without -v, is enough here.
TEST_P(ConvertProject, HistoryMilestonesVersionsAndWikiRevisions) {
  ASSERT_EQ(Run().exitCode, 0);
  // Remarks and the parent are changes of their own fields, at their own time.
  EXPECT_EQ(Target("SELECT ticket, time, author, field, oldvalue, newvalue FROM ticket_change "
                   "ORDER BY ticket, time, field;"),
            (TRows{{"1", Time(1262350000), "ines", "owner", "", "ines"},
                   {"1", Time(1262350000), "ines", "status", "new", "active"},
                   {"1", Time(1262600000), "ines", "remarks", "", "The driver now starts at once."},
                   {"1", Time(1262600000), "ines", "status", "active", "fixed"},
                   {"1", Time(1263200000), "oskar", "status", "fixed", "closed"},
                   {"2", Time(1262500000), "pavel", "priority", "Low", "Trivial"},
                   {"2", Time(1262500000), "pavel", "status", "new", "active"},
                   {"2", Time(1262600000), "ines", "severity", "Average", "Hard"},
                   {"2", Time(1262600000), "ines", "summary", "Handbook: flash and occult",
                    "Handbook: \"flash\" and \"occult\" mixed up"},
                   {"3", Time(1262800000), "ines", "derivedfrom", "", "#1"},
                   {"3", Time(1262800000), "ines", "lamp_type", "LED cluster", "Halogen bulb"},
                   {"3", Time(1262800000), "ines", "site", "", "South breakwater"},
                   {"3", Time(1262900000), "ines", "remarks", "", "Taken from the radio clock."},
                   {"3", Time(1263000000), "ines", "description", "The period drifts.",
                    "The period is counted from the crystal, which is slow."},
                   {"3", Time(1263000000), "ines", "remarks", "Taken from the radio clock.",
                    "Now taken from the radio clock."},
                   {"3", Time(1263000000), "ines", "status", "new", "fixed"},
                   {"3", Time(1263000000), "ines", "version", "1.0", "2.0rc"},
                   {"6", Time(1262772000), "oskar", "seen_by", "harbour master", ""},
                   {"6", Time(1262772000), "oskar", "status", "new", "defer"}}));

  // Releases and events become milestones; ordinary check-ins do not.
  EXPECT_EQ(
      Target("SELECT name, due, completed, description FROM milestone ORDER BY completed;"),
      (TRows{{"1.0", "0", Time(1262700000), "Release of 1.0 by ines"},
             {"Winter inspection", "0", Time(1263100000), "Milestone Winter inspection by setup"},
             {"2.0rc", "0", Time(1263300000), "Release of 2.0rc by ines on branch radio-clock"},
             {"Lamp house repainted", "0", Time(1263400000),
              "Milestone Lamp house repainted by oskar"}}));
  // "2.0rc" and "2.0RC" are one version, spelt as first met.
  EXPECT_EQ(Target("SELECT name, time, description FROM version ORDER BY name;"),
            (TRows{{"1.0", "0", ""}, {"2.0rc", "0", ""}}));

  // Revisions in the source's order, numbered on after the target's own pages.
  EXPECT_EQ(Target("SELECT name, version, time, author, readonly, comment FROM wiki "
                   "WHERE author <> 'trac' ORDER BY name, version;"),
            (TRows{{"FlashPattern", "1", Time(1262800000), "ines", "0", "NULL"},
                   {"KeeperNotes", "1", Time(1262400000), "oskar", "0", "NULL"},
                   {"KeeperNotes", "2", Time(1262500000), "pavel", "0", "NULL"},
                   {"KeeperNotes", "3", Time(1262600000), "ines", "1", "NULL"},
                   {"WikiStart", "2", Time(1262300000), "setup", "0", "NULL"},
                   {"WikiStart", "3", Time(1262710000), "ines", "0", "NULL"}}));
  // Line breaks in a wiki text survive the conversion.
  EXPECT_EQ(Target("SELECT text FROM wiki WHERE name = 'KeeperNotes' AND version = 3;"),
            (TRows{{"Check the lens before dusk.\nWipe the salt off on Mondays and Thursdays."}}));
  // The target's own pages stay, dated in its unit.
  EXPECT_EQ(Target("SELECT name, version FROM wiki WHERE author = 'trac' ORDER BY name, version;"),
            (TRows{{"PumpLog", "1"}, {"PumpLog", "2"}, {"WikiStart", "1"}}));
  // No wiki time falls outside 1e9 to 4e9 seconds in the target's unit. A time left unscaled or
  // scaled twice, including one on the target's own pages, would land outside that range.
  EXPECT_EQ(Target("SELECT count(*) FROM wiki WHERE time < " + Time(1000000000) + " OR time > " +
                   Time(4000000000) + ";"),
            (TRows{{"0"}}));
  // Looks the column up in the schema rather than selecting it, so its absence is not an error.
  const bool hasIpnr =
      !Target("SELECT name FROM pragma_table_info('wiki') WHERE name = 'ipnr';").empty();
  EXPECT_EQ(hasIpnr, GetParam().wikiHasIpnr);
}

// The same tests run against three targets. The third argument's lambda turns each target's name
// into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Trac, ConvertProject,
    ::testing::Values(
        TTracTarget{"Trac010", "0.11",
                    "UPDATE system SET value = '20' WHERE name = 'database_version';",
                    "Trac database: version 20, times in seconds", 1, true},
        TTracTarget{"Trac011", "0.11", "", "Trac database: version 21, times in seconds", 1, true},
        TTracTarget{"Trac16", "1.6", "", "Trac database: version 45, times in microseconds",
                    1000000, false}),
    [](const ::testing::TestParamInfo<TTracTarget>& param) { return param.param.name; });
