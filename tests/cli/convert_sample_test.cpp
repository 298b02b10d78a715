// Whole runs of "tracport convert" on the sample project that the real
// CVSTrac wrote, into the Trac databases that the real Trac releases
// initialise: what an administrator finds afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/conversion_folder.h"
#include "tests/support/test_support.h"

namespace {

const char* const kSamplePassword = "s3cret";

// H(A1) of each sample user with kSamplePassword, worked out apart from the code
// under test.
const char* const kSamplePasswd =
    "setup:trac:1f5c0c80293ed4c075f760d9e5e5311f\n"
    "alice:trac:0424dc6672272bd0b556eabcefcf297e\n"
    "bob:trac:d33cff89e56f8468eeb4f026651151ed\n"
    "carol:trac:ce787249a1e6a6cf79a465d1f9972559\n"
    "dave:trac:b91bb020ad3df8e333d607c8fe4be857\n";

struct TTracRelease {
  const char* fixture;
  const char* versionLine;
  long long timeScale;
  bool wikiHasIpnr;
};

void PrintTo(const TTracRelease& release, std::ostream* out) { *out << release.fixture; }

// A converted copy of the sample: source, target, side files and the run's
// output, all in one temporary folder that is also the run's current folder.
class TConvertedSample : public TConversionFolder {
 public:
  explicit TConvertedSample(const std::string& targetFixture) : TConversionFolder(kSamplePassword) {
    CopyFile(SharedFixture("cvstrac/sample.db"), source());
    CopyFile(SharedFixture(targetFixture), target());
  }
};

class ConvertSample : public ::testing::TestWithParam<TTracRelease> {
 protected:
  void SetUp() override { SKIP_WITHOUT_SHARED_FIXTURES(); }
};

}  // namespace

TEST_P(ConvertSample, LogsEveryStageAndCompletes) {
  const TConvertedSample sample(GetParam().fixture);
  const TProcessResult result = sample.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find(kSamplePassword), std::string::npos);
  EXPECT_EQ(result.err.find(kSamplePassword), std::string::npos);

  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_FALSE(lines.empty());
  // Every table is there, so the schema line comes first.
  EXPECT_EQ(lines.front(), GetParam().versionLine);
  EXPECT_EQ(lines.back(), "Conversion Completed");
  const auto count = [&](const char* table) {
    return sample.SourceValue(std::string("SELECT count(*) FROM ") + table);
  };
  // The steps' lines, in the order in which the run calls them, each with
  // the count of the source rows it read.
  const std::vector<std::string> counted = {
      "Accounts: " + count("user") + " read, ",
      "Ticket types, statuses and components: " + count("enums") + " read, ",
      "Milestones: " + count("chng") + " check-ins read, ",
      "Tickets: " + count("ticket") + " read, ",
      "Ticket changes: " + count("tktchng") + " read, ",
      "Wiki pages: " + count("wiki") + " revisions read, ",
      "Attachments: " + count("attachment") + " read, "};
  auto position = lines.begin();
  for (const std::string& line : counted) {
    position = std::find_if(position, lines.end(),
                            [&](const std::string& shown) { return shown.starts_with(line); });
    EXPECT_NE(position, lines.end()) << "missing or out of order: " << line;
    if (position == lines.end()) break;
  }
}

TEST_P(ConvertSample, UsersGetPermissionsSessionsAndDigestPasswords) {
  const TConvertedSample sample(GetParam().fixture);
  ASSERT_EQ(sample.Run().exitCode, 0);

  // Visitors write only as CVSTrac's own "anonymous" account (jnr) let them:
  // they may create tickets, neither change them nor edit the wiki.
  EXPECT_EQ(
      FirstColumn(sample.Target("SELECT action FROM permission WHERE username = 'anonymous';")),
      (std::set<std::string>{"LOG_VIEW", "FILE_VIEW", "WIKI_VIEW", "SEARCH_VIEW", "REPORT_VIEW",
                             "REPORT_SQL_VIEW", "TICKET_VIEW", "BROWSER_VIEW", "TIMELINE_VIEW",
                             "CHANGESET_VIEW", "ROADMAP_VIEW", "MILESTONE_VIEW", "TICKET_CREATE"}));
  const std::map<std::string, std::set<std::string>> expected = {
      {"setup",
       {"TRAC_ADMIN", "TICKET_CREATE", "FILE_VIEW", "TICKET_VIEW", "REPORT_VIEW", "TICKET_MODIFY"}},
      {"alice",
       {"TRAC_ADMIN", "TICKET_MODIFY", "WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE",
        "FILE_VIEW", "REPORT_ADMIN", "TICKET_VIEW", "REPORT_VIEW"}},
      {"bob",
       {"WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE", "FILE_VIEW", "TICKET_VIEW",
        "REPORT_VIEW", "TICKET_MODIFY"}},
      {"carol",
       {"WIKI_VIEW", "WIKI_CREATE", "WIKI_MODIFY", "TICKET_CREATE", "TICKET_VIEW", "REPORT_VIEW"}},
      {"dave", {"WIKI_VIEW", "FILE_VIEW", "TICKET_VIEW", "REPORT_VIEW"}},
  };
  for (const auto& [user, actions] : expected) {
    EXPECT_EQ(FirstColumn(
                  sample.Target("SELECT action FROM permission WHERE username = '" + user + "';")),
              actions)
        << user;
  }

  // Attributes and a session Trac can see, for each of the five accounts;
  // CVSTrac's "anonymous" is none, only the visitors' rights.
  EXPECT_EQ(sample.Target("SELECT name, value FROM session_attribute WHERE sid = 'carol' "
                          "AND authenticated = 1 ORDER BY name;"),
            (TRows{{"email", ""}, {"name", "Carol O'Connor"}}));
  EXPECT_EQ(sample.TargetValue("SELECT count(*) FROM session_attribute;"), "10");
  EXPECT_EQ(sample.TargetValue("SELECT count(*) FROM session_attribute WHERE name = 'tz';"), "0");
  EXPECT_EQ(sample.Target("SELECT sid, authenticated, last_visit FROM session ORDER BY sid;"),
            (TRows{{"alice", "1", "0"},
                   {"bob", "1", "0"},
                   {"carol", "1", "0"},
                   {"dave", "1", "0"},
                   {"setup", "1", "0"}}));

  // One digest line per account, in the source's order, readable by its owner only.
  EXPECT_EQ(ReadFile(sample.SideFile("passwd")), kSamplePasswd);
  struct stat info {};
  ASSERT_EQ(stat(sample.SideFile("passwd").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_P(ConvertSample, CustomFieldsEnumerationsAndComponents) {
  const TConvertedSample sample(GetParam().fixture);
  ASSERT_EQ(sample.Run().exitCode, 0);

  EXPECT_EQ(ReadFile(sample.SideFile("Trac.ini.custom")),
            "[ticket-custom]\r\n"
            "platform = select\r\nplatform.label = Platform\r\nplatform.order = 1\r\n"
            "platform.options = |Linux|Windows|macOS|All Platforms\r\n"
            "found_in_build = text\r\nfound_in_build.label = Found In Build\r\n"
            "found_in_build.order = 2\r\n"
            "customer_ref = text\r\ncustomer_ref.label = Customer Ref\r\n"
            "customer_ref.order = 3\r\n"
            "remarks = textarea\r\nremarks.label = Remarks\r\nremarks.order = 4\r\n"
            "remarks.format = wiki\r\n"
            "derivedfrom = text\r\nderivedfrom.label = Derived From\r\nderivedfrom.order = 5\r\n"
            "derivedfrom.format = wiki\r\n");
  // Values and history of a custom field under the one name Trac gives it.
  EXPECT_EQ(FirstColumn(sample.Target("SELECT DISTINCT name FROM ticket_custom;")),
            (std::set<std::string>{"platform", "found_in_build", "customer_ref", "remarks",
                                   "derivedfrom"}));
  const std::set<std::string> changedFields =
      FirstColumn(sample.Target("SELECT DISTINCT field FROM ticket_change;"));
  for (const char* field :
       {"platform", "found_in_build", "customer_ref", "remarks", "derivedfrom"}) {
    EXPECT_TRUE(changedFields.count(field)) << field;
  }
  for (const char* raw : {"extra1", "extra2", "extra3", "Platform"}) {
    EXPECT_FALSE(changedFields.count(raw)) << raw;
  }

  EXPECT_EQ(sample.Target("SELECT type, name, value FROM enum WHERE type IN "
                          "('priority', 'severity') ORDER BY type, value;"),
            (TRows{{"priority", "Critical", "1"},
                   {"priority", "High", "2"},
                   {"priority", "Low", "3"},
                   {"priority", "Trivial", "4"},
                   {"priority", "Negligible", "5"},
                   {"severity", "Easy", "1"},
                   {"severity", "Average", "2"},
                   {"severity", "Hard", "3"},
                   {"severity", "Very Hard", "4"},
                   {"severity", "Hardest", "5"}}));
  EXPECT_EQ(sample.Target("SELECT name, value FROM enum WHERE type = 'ticket_type' ORDER BY "
                          "CAST(value AS INTEGER);"),
            (TRows{{"Code Defect", "1"},
                   {"Documentation", "2"},
                   {"Action Item", "3"},
                   {"Enhancement", "4"},
                   {"Incident", "5"},
                   {"Task", "6"}}));
  EXPECT_EQ(sample.TargetValue("SELECT count(*) FROM enum WHERE type = 'status';"), "8");
  EXPECT_EQ(sample.Target("SELECT name, owner, description FROM component ORDER BY name;"),
            (TRows{{"Build System", "", ""},
                   {"Core Engine", "", ""},
                   {"Documentation", "", ""},
                   {"Unknown", "", "Unknown"},
                   {"User Interface", "", ""}}));

  // Every ticket names a priority and a severity that the enumerations hold.
  EXPECT_EQ(sample.TargetValue("SELECT count(*) FROM ticket WHERE priority NOT IN "
                               "(SELECT name FROM enum WHERE type = 'priority') OR severity "
                               "NOT IN (SELECT name FROM enum WHERE type = 'severity');"),
            "0");
}

TEST_P(ConvertSample, TimesInTheTargetsUnitAndWikiRowsOfItsShape) {
  const TConvertedSample sample(GetParam().fixture);
  const std::string targetPages = sample.TargetValue("SELECT count(*) FROM wiki;");
  ASSERT_EQ(sample.Run().exitCode, 0);
  const long long scale = GetParam().timeScale;
  const long long earliest = std::stoll(sample.SourceValue("SELECT min(origtime) FROM ticket;"));
  const long long latest = std::stoll(sample.SourceValue("SELECT max(chngtime) FROM tktchng;"));

  EXPECT_EQ(sample.TargetValue("SELECT min(time) FROM ticket;"), std::to_string(earliest * scale));
  // The pages the target came with are dated at the earliest ticket.
  EXPECT_EQ(sample.TargetValue(
                "SELECT count(*) FROM wiki WHERE time = " + std::to_string(earliest * scale) + ";"),
            targetPages);
  // Changes stay in the range of the source's seconds, scaled; a moved
  // change is at most a few units later.
  const TRows changeRange = sample.Target("SELECT min(time), max(time) FROM ticket_change;");
  EXPECT_GE(std::stoll(changeRange[0][0]), earliest * scale);
  EXPECT_LE(std::stoll(changeRange[0][1]), (latest + 2) * scale);
  // Every wiki row, the target's own pages included, is dated after 2001 in the target's unit.
  EXPECT_EQ(sample.TargetValue("SELECT count(*) FROM wiki WHERE time < " +
                               std::to_string(1000000000LL * scale) + " OR time > " +
                               std::to_string(4000000000LL * scale) + ";"),
            "0");
  EXPECT_EQ(
      sample.TargetValue("SELECT count(*) FROM milestone WHERE completed <> 0 AND completed < " +
                         std::to_string(1000000000LL * scale) + ";"),
      "0");
  const bool hasIpnr =
      !sample.Target("SELECT name FROM pragma_table_info('wiki') WHERE name = 'ipnr';").empty();
  EXPECT_EQ(hasIpnr, GetParam().wikiHasIpnr);
}

// The whole log, line by line, worked out from the source apart from the code
// under test: each stage's count, one line per enumeration, per ticket and
// per change kept (numbered by its source row), in the source's row order.
TEST_P(ConvertSample, LogHoldsEveryStageLineInOrder) {
  const TConvertedSample sample(GetParam().fixture);
  const TProcessResult result = sample.Run({"--verbose"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const auto lines = [&](const std::string& sql) {
    std::string text;
    for (const auto& row : QueryRows(sample.source(), sql)) text += row.at(0) + "\n";
    return text;
  };
  const auto count = [&](const char* table) {
    return sample.SourceValue(std::string("SELECT count(*) FROM ") + table + ";");
  };
  const auto value = [&](const std::string& sql) { return sample.SourceValue(sql); };
  // Each block stands in the log as it is, and the blocks in this order: the
  // steps' lines with the row lines of --verbose before them.
  const std::vector<std::string> blocks = {
      std::string(GetParam().versionLine) + "\nStays in CVSTrac: " +
          value("SELECT count(*) FROM chng WHERE milestone NOT IN (1, 2);") +
          " check-ins that are not milestones, " + count("reportfmt") + " reports, " +
          count("xref") + " cross references between tickets and check-ins, " +
          value("SELECT count(*) FROM enums WHERE color <> '';") +
          " colours of statuses, types and subsystems\n",
      "\nAccounts: " + count("user") + " read, ",
      "\n" +
          lines("SELECT rtrim(type || ' ' || ifnull(idx, '') || ' ' || name || ' ' || value || "
                "' ' || ifnull(color, '')) FROM enums ORDER BY rowid;") +
          "Ticket types, statuses and components: " + count("enums") + " read, ",
      "\nMilestones: " + count("chng") + " check-ins read, ",
      "\n" +
          lines("SELECT tn || ' ' || type || ' ' || status || ' ' || assignedto || ' ' || title "
                "FROM ticket ORDER BY rowid;") +
          "Tickets: " + count("ticket") + " read, " + count("ticket") +
          " written with their custom values, " +
          value("SELECT count(DISTINCT lower(trim(version))) FROM ticket "
                "WHERE trim(version) <> '';") +
          " versions\n",
      "\n" +
          lines("SELECT number || ' ' || tn || ' ' || user || ' ' || field FROM (SELECT "
                "row_number() OVER (ORDER BY rowid) AS number, tn, user, fieldid, CASE fieldid "
                "WHEN 'assignedto' THEN 'owner' WHEN 'severity' THEN 'priority' "
                "WHEN 'priority' THEN 'severity' WHEN 'subsystem' THEN 'component' "
                "WHEN 'owner' THEN 'reporter' WHEN 'title' THEN 'summary' "
                "WHEN 'contact' THEN 'cc' WHEN 'extra1' THEN 'platform' "
                "WHEN 'extra2' THEN 'found_in_build' WHEN 'extra3' THEN 'customer_ref' "
                "ELSE fieldid END AS field FROM tktchng) "
                "WHERE fieldid NOT IN ('extra4', 'extra5') ORDER BY number;") +
          "Ticket changes: " + count("tktchng") + " read, ",
      "\nWiki pages: " + count("wiki") + " revisions read, ",
      "\nAttachments: " + count("attachment") + " read, " + count("attachment") +
          " written, their files under ./" + (GetParam().timeScale == 1 ? "" : "files/") +
          "attachments\nWhat the conversion changed beyond a plain copy:\n"};
  EXPECT_TRUE(result.out.starts_with(blocks.front())) << result.out;
  std::size_t position = 0;
  for (const std::string& block : blocks) {
    const std::size_t found = result.out.find(block, position);
    EXPECT_NE(found, std::string::npos) << "missing or out of order:\n" << block;
    if (found == std::string::npos) break;
    position = found + block.size();
  }
  // The closing report follows; its items are the dry run's (tested there).
  EXPECT_TRUE(result.out.ends_with("\nConversion Completed\n"));
}

// Every row the run converts, compared with what the rules of the run make of
// its source row, worked out in SQL on the source.
TEST_P(ConvertSample, EveryConvertedRowFollowsFromItsSourceRow) {
  const TConvertedSample sample(GetParam().fixture);
  const TRows targetPages = sample.Target("SELECT lower(name), max(version) FROM wiki GROUP BY 1;");
  // Texts as stored, so that each row can be worked out in SQL; what the
  // markup translation makes of them is tested on its own.
  ASSERT_EQ(sample.Run({"--markup=keep"}).exitCode, 0);
  const std::string scale = std::to_string(GetParam().timeScale);
  const auto sorted = [](TRows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const auto fromSource = [&](const std::string& sql) {
    return sorted(QueryRows(sample.source(), sql));
  };
  const auto inTarget = [&](const std::string& sql) { return sorted(sample.Target(sql)); };

  const std::string blanks =
      "char(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, "
      "18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32)";
  // The version row that a version text names: the first ticket's spelling
  // of it without the blanks around it; the text as read where none matches.
  const auto versionRow = [&](const std::string& value) {
    return "ifnull((SELECT trim(v.version, " + blanks +
           ") FROM ticket AS v WHERE trim(v.version, " + blanks +
           ") <> '' AND lower(trim(v.version, " + blanks + ")) = lower(trim(" + value + ", " +
           blanks + ")) ORDER BY v.rowid LIMIT 1), ifnull(" + value + ", ''))";
  };
  // The names that the fixed tables give a source priority or severity.
  const auto severityName = [](const std::string& value) {
    return "CASE WHEN CAST(" + value + " AS INTEGER) <= 1 THEN 'Easy' WHEN CAST(" + value +
           " AS INTEGER) = 2 THEN 'Average' WHEN CAST(" + value +
           " AS INTEGER) = 3 THEN 'Hard' WHEN CAST(" + value +
           " AS INTEGER) = 4 THEN 'Very Hard' ELSE 'Hardest' END";
  };
  const auto priorityName = [](const std::string& value) {
    return "CASE WHEN CAST(" + value + " AS INTEGER) <= 1 THEN 'Critical' WHEN CAST(" + value +
           " AS INTEGER) = 2 THEN 'High' WHEN CAST(" + value +
           " AS INTEGER) = 3 THEN 'Low' WHEN CAST(" + value +
           " AS INTEGER) = 4 THEN 'Trivial' ELSE 'Negligible' END";
  };
  // The name of a type, subsystem or choice: its label where no other entry
  // of its kind has the same (the sample's labels are plain words), else the
  // key.
  const auto labelName = [](const std::string& kind, const std::string& value) {
    return "ifnull((SELECT trim(e.value) FROM enums AS e WHERE e.type = '" + kind +
           "' AND e.name = " + value +
           " AND trim(e.value) <> '' AND (SELECT count(*) FROM enums AS o WHERE o.type = e.type "
           "AND trim(o.value) = trim(e.value)) = 1 LIMIT 1), ifnull(" +
           value + ", ''))";
  };
  // A parent ticket as Trac's link to it.
  const auto parentLink = [](const std::string& value) {
    return "CASE WHEN CAST(" + value + " AS INTEGER) > 0 THEN '#' || CAST(" + value +
           " AS INTEGER) ELSE '' END";
  };
  const auto shownValue = [&](const std::string& value) {
    return "CASE fieldid WHEN 'priority' THEN " + severityName(value) + " WHEN 'severity' THEN " +
           priorityName(value) + " WHEN 'version' THEN " + versionRow(value) +
           " WHEN 'derivedfrom' THEN " + parentLink(value) + " WHEN 'type' THEN " +
           labelName("type", value) + " WHEN 'subsystem' THEN " + labelName("subsys", value) +
           " WHEN 'extra1' THEN " + labelName("extra1", value) + " ELSE ifnull(" + value +
           ", '') END";
  };
  EXPECT_EQ(inTarget("SELECT id, type, time, changetime, component, severity, priority, owner, "
                     "reporter, cc, version, milestone, status, resolution, summary, description, "
                     "keywords FROM ticket;"),
            fromSource(
                "SELECT tn, " + labelName("type", "ticket.type") + ", origtime * " + scale +
                ", changetime * " + scale + ", " + labelName("subsys", "ticket.subsystem") + ", " +
                severityName("priority") + ", " + priorityName("severity") +
                ", ifnull(assignedto, ''), ifnull(owner, ''), ifnull(contact, ''), "
                "CASE WHEN trim(ifnull(version, ''), " +
                blanks + ") = '' THEN '' ELSE " + versionRow("ticket.version") +
                " END, '', ifnull(status, ''), CASE status WHEN 'closed' THEN 'fixed' ELSE '' END, "
                "ifnull(title, ''), ifnull(description, ''), '' FROM ticket;"));

  EXPECT_EQ(inTarget("SELECT ticket, name, value FROM ticket_custom;"),
            fromSource("SELECT tn, 'platform', " + labelName("extra1", "ticket.extra1") +
                       " FROM ticket UNION ALL "
                       "SELECT tn, 'found_in_build', ifnull(extra2, '') FROM ticket UNION ALL "
                       "SELECT tn, 'customer_ref', ifnull(extra3, '') FROM ticket UNION ALL "
                       "SELECT tn, 'remarks', ifnull(remarks, '') FROM ticket UNION ALL "
                       "SELECT tn, 'derivedfrom', " +
                       parentLink("derivedfrom") + " FROM ticket;"));

  EXPECT_EQ(inTarget("SELECT ticket, time, author, field, oldvalue, newvalue FROM ticket_change;"),
            fromSource("SELECT tn, chngtime * " + scale +
                       ", ifnull(user, ''), CASE fieldid WHEN 'assignedto' THEN 'owner' "
                       "WHEN 'severity' THEN 'priority' WHEN 'priority' THEN 'severity' "
                       "WHEN 'subsystem' THEN 'component' WHEN 'owner' THEN 'reporter' "
                       "WHEN 'title' THEN 'summary' WHEN 'contact' THEN 'cc' "
                       "WHEN 'extra1' THEN 'platform' WHEN 'extra2' THEN 'found_in_build' "
                       "WHEN 'extra3' THEN 'customer_ref' ELSE fieldid END, " +
                       shownValue("oldval") + ", " + shownValue("newval") +
                       " FROM tktchng "
                       "WHERE fieldid NOT IN ('extra4', 'extra5');"));

  // Releases and events with a message, named by it on one line, the first
  // check-in of a name winning; all of the sample's lie before the run.
  EXPECT_EQ(
      inTarget("SELECT name, due, completed, description FROM milestone;"),
      fromSource("WITH named AS (SELECT rowid AS id, *, trim(replace(replace(replace(message, "
                 "char(13), ' '), char(10), ' '), char(9), ' '), " +
                 blanks +
                 ") AS tracname FROM chng WHERE milestone IN (1, 2)) "
                 "SELECT tracname, 0, date * " +
                 scale +
                 ", CASE milestone WHEN 1 THEN 'Release of ' ELSE 'Milestone ' END || message || "
                 "' by ' || user || CASE WHEN trim(ifnull(branch, ''), " +
                 blanks +
                 ") = '' THEN ifnull(branch, '') ELSE ' on branch ' || branch END FROM named AS c "
                 "WHERE tracname <> '' AND id = (SELECT min(id) FROM named "
                 "WHERE lower(tracname) = lower(c.tracname));"));

  EXPECT_EQ(inTarget("SELECT name, time, description FROM version;"),
            fromSource("SELECT DISTINCT " + versionRow("t.version") +
                       ", 0, '' FROM ticket AS t WHERE trim(version, " + blanks + ") <> '';"));

  // Revisions with an author, numbered on after the target's own pages.
  std::map<std::string, long long> lastVersion;
  for (const auto& row : targetPages) lastVersion[row.at(0)] = std::stoll(row.at(1));
  TRows expectedRevisions;
  for (const auto& row :
       QueryRows(sample.source(), "SELECT name, lower(name), abs(invtime) * " + scale +
                                      ", who, text, locked FROM wiki WHERE trim(who, " + blanks +
                                      ") <> '' ORDER BY rowid;")) {
    const long long version = ++lastVersion[row.at(1)];
    expectedRevisions.push_back(
        {row.at(0), std::to_string(version), row.at(2), row.at(3), row.at(4), row.at(5), "NULL"});
  }
  EXPECT_EQ(inTarget("SELECT name, version, time, author, text, readonly, comment FROM wiki "
                     "WHERE author <> 'trac';"),
            sorted(expectedRevisions));
}

INSTANTIATE_TEST_SUITE_P(
    Trac, ConvertSample,
    ::testing::Values(TTracRelease{"trac/trac-0.10-init.db",
                                   "Trac database: version 20, times in seconds", 1, true},
                      TTracRelease{"trac/trac-0.11-init.db",
                                   "Trac database: version 21, times in seconds", 1, true},
                      TTracRelease{"trac/trac-1.6-init.db",
                                   "Trac database: version 45, times in microseconds", 1000000,
                                   false}),
    [](const ::testing::TestParamInfo<TTracRelease>& param) {
      return std::string(param.param.fixture).find("1.6") != std::string::npos    ? "Trac16"
             : std::string(param.param.fixture).find("0.10") != std::string::npos ? "Trac010"
                                                                                  : "Trac011";
    });

// The rows written into Trac 1.6 hold their values in the storage classes
// that Trac 1.6 itself uses for them.
TEST(ConvertSampleInto16, RowsHaveTheShapesTracWrites) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const TConvertedSample sample("trac/trac-1.6-init.db");
  ASSERT_EQ(sample.Run().exitCode, 0);
  const std::string tracOwn = SharedFixture("trac/trac-1.6-sample.db");
  for (const char* table :
       {"ticket", "ticket_change", "ticket_custom", "wiki", "milestone", "version", "session",
        "session_attribute", "enum", "component", "permission"}) {
    for (const auto& column :
         QueryRows(tracOwn, std::string("SELECT name FROM pragma_table_info('") + table + "');")) {
      const std::string sql = "SELECT DISTINCT typeof(\"" + column[0] + "\") FROM " + table +
                              " WHERE \"" + column[0] + "\" IS NOT NULL;";
      const std::set<std::string> theirs = FirstColumn(QueryRows(tracOwn, sql));
      const std::set<std::string> ours = FirstColumn(sample.Target(sql));
      if (theirs.empty()) continue;
      for (const std::string& kind : ours) {
        EXPECT_TRUE(theirs.count(kind)) << table << "." << column[0] << " holds " << kind;
      }
    }
  }
}
