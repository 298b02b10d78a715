// Whole runs of "tracport convert" on the example project, checked for what
// makes the result usable in Trac: the trac-admin commands file, read back
// the way Trac's console and workflow read it (by a small Python script that
// splits each line with shlex), and the rows whose names and times Trac's
// pages depend on.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

const char* const kTracReadyPassword = "tide";

// Beside the example project: a status of CVSTrac's own whose description
// needs quoting, a status only a ticket holds, versions spelt in several
// ways, two people changing one ticket in one second, a release message of
// several lines and a release still to come.
const char* const kExampleAdditions = R"sql(
  INSERT INTO enums VALUES ('status', 5, 'review',
    'Waiting for "Marta''s" review — bitte prüfen', '#fff0e0');
  INSERT INTO ticket VALUES (6, 'code', 'defer', 1200600000, 1200600000, NULL, ' 1.1 ', 'marta',
    2, '2', 'web', 'tomas', 'Later', 'd', '', '', '', '', NULL, NULL, NULL);
  INSERT INTO ticket VALUES (7, 'doc', 'review', 1200600001, 1200600001, NULL, 'V2.0', 'tomas',
    2, '2', 'manual', 'marta', 'Review', 'd', '', '', '', '', NULL, NULL, NULL);
  INSERT INTO ticket VALUES (8, 'doc', 'new', 1200600002, 1200600002, NULL, 'v2.0', 'tomas',
    2, '2', 'manual', 'marta', 'Other', 'd', '', '', '', '', NULL, NULL, NULL);
  INSERT INTO tktchng VALUES (3, 'marta', 1200000000, 'status', 'new', 'active');
  INSERT INTO tktchng VALUES (3, 'tomas', 1200000000, 'assignedto', '', 'tomas');
  INSERT INTO tktchng VALUES (3, 'tomas', 1200000000, 'status', 'active', 'new');
  INSERT INTO tktchng VALUES (7, 'tomas', 1200600100, 'version', 'v2.0 ', 'V2.0');
  INSERT INTO chng VALUES (7, 1200600000, '', 1, 'marta', '',
    'Release 1.2' || char(13, 10, 13, 10) || 'Radio back-off and feed fixes');
  INSERT INTO chng VALUES (8, 4102444800, '', 2, 'marta', '', 'Harbour trial 2' || char(10));
)sql";

struct TTarget {
  const char* name;
  long long timeScale;
};

void PrintTo(const TTarget& target, std::ostream* out) { *out << target.name; }

// A converted copy of the example project in a temporary folder, which is
// also the run's current folder.
class TConvertedExample {
 public:
  TConvertedExample(const TTarget& target, const std::string& sourceSql) {
    ExecSql(source(), ReadFile(std::string(TRACPORT_EXAMPLE_DIR) + "/devel.sql") + sourceSql);
    if (std::string(target.name) == "Trac011") {
      ExecSql(this->target(), ReadFile(std::string(TRACPORT_EXAMPLE_DIR) + "/trac.sql"));
    } else {
      BuildFixture(this->target(), "trac-1.6-schema.sql");
    }
    WriteFile(dir_.File("password.txt"), std::string(kTracReadyPassword) + "\n");
    result = RunTracport({"convert", "--source", source(), "--target", this->target(),
                          "--password-file", dir_.File("password.txt")},
                         "", dir_.path());
  }

  std::string source() const { return dir_.File("devel.db"); }
  std::string target() const { return dir_.File("trac.db"); }
  std::string Commands() const { return dir_.File("trac-admin.commands"); }
  std::string Declarations() const { return dir_.File("Trac.ini.custom"); }
  TRows Target(const std::string& sql) const { return QueryRows(target(), sql); }
  std::set<std::string> TargetColumn(const std::string& sql) const {
    std::set<std::string> values;
    for (const auto& row : Target(sql)) values.insert(row.at(0));
    return values;
  }

  TProcessResult result;

 private:
  TTempDir dir_;
};

// What Trac makes of the commands, applied to a new Trac 1.6 environment
// once for each file given.
struct TReplay {
  std::vector<std::string> errors;
  std::map<std::string, std::string> options;  // "section option" -> value
  std::set<std::string> createStatuses;
  struct TMove {
    std::string action, operations, permissions, label;
    bool operator==(const TMove&) const = default;
  };
  std::multimap<std::pair<std::string, std::string>, TMove> moves;  // (from, to)
  std::set<std::string> states;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
  return fields;
}

TReplay Replay(const std::vector<std::string>& files) {
  std::vector<std::string> args{"/usr/bin/env", "python3",
                                std::string(TRACPORT_CLI_TEST_DIR) + "/trac_admin_replay.py"};
  args.insert(args.end(), files.begin(), files.end());
  const TProcessResult result = RunProcess(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  TReplay replay;
  std::stringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f = Fields(line);
    f.resize(7);
    if (f[0] == "error") replay.errors.push_back(f[1] + ": " + f[2]);
    if (f[0] == "option") replay.options[f[1] + " " + f[2]] = f[3];
    if (f[0] == "create") replay.createStatuses.insert(f[1]);
    if (f[0] == "move") {
      replay.states.insert(f[1]);
      replay.moves.insert({{f[1], f[2]}, {f[3], f[4], f[5], f[6]}});
    }
  }
  return replay;
}

class ConvertTracReady : public ::testing::TestWithParam<TTarget> {};

}  // namespace

// In CVSTrac any status could be set from any other. After the commands,
// Trac offers exactly one action for each such move, to anyone who may
// change tickets, labelled with CVSTrac's words; closing sets a resolution,
// leaving "closed" clears it, and no other move touches it.
TEST_P(ConvertTracReady, WorkflowMovesEveryStatusToEveryOther) {
  const TConvertedExample example(GetParam(), kExampleAdditions);
  ASSERT_EQ(example.result.exitCode, 0) << example.result.err;
  const TReplay replay = Replay({example.Commands()});
  EXPECT_EQ(replay.errors, std::vector<std::string>{});

  const std::map<std::string, std::string> labels = {
      {"new", "Not yet looked at"},
      {"active", "Being worked on"},
      {"fixed", "Fixed, to be tested"},
      {"closed", "Done"},
      {"review", "Waiting for \"Marta's\" review — bitte prüfen"},
      {"defer", "defer"}};  // held by a ticket only: no description
  std::set<std::string> statuses;
  for (const auto& [status, label] : labels) statuses.insert(status);
  EXPECT_EQ(example.TargetColumn("SELECT DISTINCT status FROM ticket;"),
            (std::set<std::string>{"new", "active", "fixed", "closed", "review", "defer"}));
  EXPECT_EQ(replay.states, statuses);
  EXPECT_EQ(replay.createStatuses, std::set<std::string>{"new"});

  for (const std::string& from : statuses) {
    for (const std::string& to : statuses) {
      const auto [first, last] = replay.moves.equal_range({from, to});
      if (from == to) {
        // Only "leave" and "reassign", which keep the status.
        std::set<std::string> keeping;
        for (auto move = first; move != last; ++move) keeping.insert(move->second.action);
        EXPECT_EQ(keeping, (std::set<std::string>{"leave", "reassign"})) << from;
        continue;
      }
      ASSERT_EQ(std::distance(first, last), 1) << from << " -> " << to;
      const TReplay::TMove& move = first->second;
      EXPECT_EQ(move.permissions, "TICKET_MODIFY") << from << " -> " << to;
      EXPECT_EQ(move.label, labels.at(to)) << from << " -> " << to;
      const std::string operations = to == "closed"     ? "set_resolution"
                                     : from == "closed" ? "del_resolution"
                                                        : "";
      EXPECT_EQ(move.operations, operations) << from << " -> " << to;
    }
  }
  const auto reassign = replay.moves.equal_range({"review", "review"});
  bool setsOwner = false;
  for (auto move = reassign.first; move != reassign.second; ++move) {
    setsOwner |=
        move->second.action == "reassign" && move->second.operations == "leave_status,set_owner";
  }
  EXPECT_TRUE(setsOwner);
}

// The fields are declared under the names of Trac.ini.custom with CVSTrac's
// labels, and the new-ticket form preselects values the project has: the
// one most tickets hold, a tie going to the one Trac lists first.
TEST_P(ConvertTracReady, CommandsDeclareFieldsAndDefaultsThatExist) {
  const TConvertedExample example(GetParam(), kExampleAdditions);
  ASSERT_EQ(example.result.exitCode, 0) << example.result.err;
  const TReplay replay = Replay({example.Commands()});

  EXPECT_EQ(replay.options, (std::map<std::string, std::string>{
                                {"ticket default_type", "A fault in the code"},
                                {"ticket default_priority", "High"},
                                {"ticket default_severity", "Average"},
                                // web and manual have three tickets each; manual's
                                // name comes first.
                                {"ticket default_component", "Installation manual"},
                                {"ticket-custom board_revision", "select"},
                                {"ticket-custom board_revision.options", "|Rev. A|Rev. B|Rev. C"},
                                {"ticket-custom board_revision.label", "Board Revision"},
                                {"ticket-custom board_revision.order", "1"},
                                {"ticket-custom customer", "text"},
                                {"ticket-custom customer.label", "Customer"},
                                {"ticket-custom customer.order", "2"},
                                {"ticket-custom remarks", "textarea"},
                                {"ticket-custom remarks.label", "Remarks"},
                                {"ticket-custom remarks.order", "3"},
                                {"ticket-custom remarks.format", "wiki"},
                                {"ticket-custom derivedfrom", "text"},
                                {"ticket-custom derivedfrom.label", "Derived From"},
                                {"ticket-custom derivedfrom.order", "4"},
                                {"ticket-custom derivedfrom.format", "wiki"}}));
  EXPECT_EQ(example.TargetColumn("SELECT DISTINCT name FROM ticket_custom;"),
            (std::set<std::string>{"board_revision", "customer", "remarks", "derivedfrom"}));
  // Trac.ini.custom declares exactly what the commands set in [ticket-custom].
  std::map<std::string, std::string> declared, commanded;
  std::istringstream ini(ReadFile(example.Declarations()));
  std::string line;
  std::getline(ini, line);
  EXPECT_EQ(line, "[ticket-custom]\r");
  while (std::getline(ini, line)) {
    const std::size_t equals = line.find(" = ");
    ASSERT_NE(equals, std::string::npos) << line;
    ASSERT_TRUE(line.ends_with("\r")) << line;
    declared["ticket-custom " + line.substr(0, equals)] =
        line.substr(equals + 3, line.size() - equals - 4);
  }
  for (const auto& [key, value] : replay.options) {
    if (key.starts_with("ticket-custom ")) commanded[key] = value;
  }
  EXPECT_EQ(declared, commanded);

  const std::map<std::string, std::string> lists = {
      {"default_type", "SELECT name FROM enum WHERE type = 'ticket_type';"},
      {"default_priority", "SELECT name FROM enum WHERE type = 'priority';"},
      {"default_severity", "SELECT name FROM enum WHERE type = 'severity';"},
      {"default_component", "SELECT name FROM component;"}};
  for (const auto& [option, sql] : lists) {
    EXPECT_TRUE(example.TargetColumn(sql).count(replay.options.at("ticket " + option))) << option;
  }
}

// Applied a second time, nothing fails and Trac ends up configured alike;
// applied after the commands of another project, nothing of those stays.
TEST_P(ConvertTracReady, CommandsReplaceWhatEarlierCommandsSet) {
  const TConvertedExample example(GetParam(), kExampleAdditions);
  ASSERT_EQ(example.result.exitCode, 0) << example.result.err;
  const TReplay once = Replay({example.Commands()});
  const TReplay twice = Replay({example.Commands(), example.Commands()});

  EXPECT_EQ(twice.errors, std::vector<std::string>{});
  EXPECT_EQ(twice.options, once.options);
  EXPECT_EQ(twice.moves, once.moves);

  const TConvertedExample other(
      GetParam(), std::string(kExampleAdditions) +
                      "UPDATE enums SET name = 'checked' WHERE name = 'review';"
                      "UPDATE ticket SET status = 'checked' WHERE status = 'review';"
                      "UPDATE config SET value = 'Client' WHERE name = 'extra2_name';");
  ASSERT_EQ(other.result.exitCode, 0) << other.result.err;
  const TReplay replaced = Replay({example.Commands(), other.Commands()});
  EXPECT_EQ(replaced.errors, std::vector<std::string>{});
  EXPECT_EQ(replaced.options, Replay({other.Commands()}).options);
  EXPECT_EQ(replaced.states.count("review"), 0u);
  EXPECT_EQ(replaced.states.count("checked"), 1u);
  EXPECT_EQ(replaced.options.count("ticket-custom customer"), 0u);
  EXPECT_EQ(replaced.options.at("ticket-custom client"), "text");
}

// Names Trac opens and plans with, history that shows what the fields hold,
// and one author per change time.
TEST_P(ConvertTracReady, NamesHistoryAndTimesAgreeWithTheFields) {
  const TConvertedExample example(GetParam(), kExampleAdditions);
  ASSERT_EQ(example.result.exitCode, 0) << example.result.err;
  const auto at = [&](long long seconds) { return std::to_string(seconds * GetParam().timeScale); };

  EXPECT_EQ(example.Target("SELECT name, due, completed FROM milestone ORDER BY name;"),
            (TRows{{"1.0", "0", at(1199955600)},
                   {"1.1-beta", "0", at(1200560400)},
                   {"Harbour trial", "0", at(1200474000)},
                   {"Harbour trial 2", at(4102444800), "0"},
                   {"Release 1.2    Radio back-off and feed fixes", "0", at(1200600000)}}));
  EXPECT_EQ(example.Target("SELECT description FROM milestone WHERE name LIKE 'Release 1.2%';"),
            (TRows{{"Release of Release 1.2\r\n\r\nRadio back-off and feed fixes by marta"}}));

  // Every ticket names a version row, spelt as the row is.
  EXPECT_EQ(example.Target("SELECT name FROM version ORDER BY name;"),
            (TRows{{"1.0"}, {"1.1"}, {"V2.0"}}));
  EXPECT_EQ(example.Target("SELECT id, version FROM ticket WHERE id >= 6 ORDER BY id;"),
            (TRows{{"6", "1.1"}, {"7", "V2.0"}, {"8", "V2.0"}}));
  EXPECT_EQ(example.Target("SELECT oldvalue, newvalue FROM ticket_change WHERE field = 'version';"),
            (TRows{{"V2.0", "V2.0"}}));

  // The source priority 2 -> 3 of ticket 2 is its severity Average -> Hard.
  EXPECT_EQ(example.Target("SELECT ticket, oldvalue, newvalue FROM ticket_change "
                           "WHERE field IN ('priority', 'severity');"),
            (TRows{{"2", "Average", "Hard"}}));

  // tomas's edit of ticket 3 moves one unit after marta's, both of its fields together.
  const long long marta = 1200000000LL * GetParam().timeScale;
  EXPECT_EQ(example.Target("SELECT time, author, field FROM ticket_change WHERE ticket = 3 "
                           "ORDER BY time, field;"),
            (TRows{{std::to_string(marta), "marta", "status"},
                   {std::to_string(marta + 1), "tomas", "owner"},
                   {std::to_string(marta + 1), "tomas", "status"}}));
  EXPECT_EQ(example.Target("SELECT count(*) FROM (SELECT 1 FROM ticket_change GROUP BY ticket, "
                           "time HAVING count(DISTINCT author) > 1);"),
            (TRows{{"0"}}));
  EXPECT_EQ(example.Target("SELECT count(*) FROM session_attribute WHERE name = 'tz';"),
            (TRows{{"0"}}));
}

namespace {

// What real Trac 1.6 knows once trac-admin has read `commands` files in
// turn into one new environment.
struct TTracReadyApplied {
  std::vector<std::string> errors;
  std::set<std::string> statuses, actions, fields;
};

std::string TracReadyUnhexed(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

TTracReadyApplied ApplyWithRealTrac(const std::vector<std::string>& commands) {
  TTempDir folder;
  std::vector<std::string> args{RealTrac() + "/bin/python3",
                                std::string(TRACPORT_CLI_TEST_DIR) + "/trac_apply_commands.py",
                                folder.path()};
  args.insert(args.end(), commands.begin(), commands.end());
  const TProcessResult result = RunProcess(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  TTracReadyApplied applied;
  for (const std::string& line : Lines(result.out)) {
    std::vector<std::string> f = Fields(line);
    f.resize(2);
    if (f[0] == "stderr") applied.errors.push_back(TracReadyUnhexed(f[1]));
    if (f[0] == "status") applied.statuses.insert(TracReadyUnhexed(f[1]));
    if (f[0] == "action") applied.actions.insert(f[1]);
    if (f[0] == "field") applied.fields.insert(f[1]);
  }
  return applied;
}

}  // namespace

// Converted twice, a status and a custom field renamed in between, and both
// commands files read by real trac-admin into one environment: Trac knows
// the second run's statuses, actions and fields and nothing of the first's.
TEST(ConvertTracReadyRealTrac, SecondRunsCommandsLeaveNothingOfTheFirst) {
  SKIP_WITHOUT_REAL_TRAC();
  const TConvertedExample first(TTarget{"Trac16", 1000000}, kExampleAdditions);
  const TConvertedExample second(
      TTarget{"Trac16", 1000000},
      std::string(kExampleAdditions) +
          "UPDATE enums SET name = 'checked' WHERE name = 'review';"
          "UPDATE ticket SET status = 'checked' WHERE status = 'review';"
          "UPDATE config SET value = 'Client' WHERE name = 'extra2_name';");
  ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
  ASSERT_EQ(second.result.exitCode, 0) << second.result.err;

  const TTracReadyApplied both = ApplyWithRealTrac({first.Commands(), second.Commands()});
  const TTracReadyApplied alone = ApplyWithRealTrac({second.Commands()});

  EXPECT_EQ(both.errors, std::vector<std::string>{});
  EXPECT_EQ(both.statuses, alone.statuses);
  EXPECT_EQ(both.actions, alone.actions);
  EXPECT_EQ(both.fields, alone.fields);
  EXPECT_EQ(both.statuses.count("review"), 0u);
  EXPECT_EQ(both.statuses.count("checked"), 1u);
  EXPECT_EQ(both.fields,
            (std::set<std::string>{"board_revision", "client", "remarks", "derivedfrom"}));
  EXPECT_EQ(both.actions.count("reassign"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Trac, ConvertTracReady,
                         ::testing::Values(TTarget{"Trac011", 1}, TTarget{"Trac16", 1000000}),
                         [](const ::testing::TestParamInfo<TTarget>& param) {
                           return std::string(param.param.name);
                         });

// Visitors who are not logged in may write only what CVSTrac's own
// "anonymous" account allowed: without one they only look.
TEST(ConvertTracReadyAnonymous, WritesOnlyWhatTheSourceAllowedVisitors) {
  struct TCase {
    const char* sql;
    std::set<std::string> writes;
  };
  const TCase cases[] = {
      {"DELETE FROM user WHERE id = 'anonymous';", {}},
      {"", {"TICKET_CREATE"}},  // the example's "jnr"
      {"UPDATE user SET capabilities = 'jknrw' WHERE id = 'anonymous';",
       {"TICKET_CREATE", "TICKET_MODIFY", "WIKI_CREATE", "WIKI_MODIFY"}},
  };
  for (const TCase& c : cases) {
    const TConvertedExample example(TTarget{"Trac16", 1000000}, c.sql);
    ASSERT_EQ(example.result.exitCode, 0) << example.result.err;
    EXPECT_EQ(example.TargetColumn("SELECT action FROM permission WHERE username = 'anonymous' "
                                   "AND action IN ('TICKET_CREATE', 'TICKET_MODIFY', "
                                   "'WIKI_CREATE', 'WIKI_MODIFY');"),
              c.writes)
        << c.sql;
    EXPECT_EQ(example
                  .TargetColumn("SELECT action FROM permission WHERE username = 'anonymous' "
                                "AND action LIKE '%_VIEW';")
                  .size(),
              12u)
        << c.sql;
  }
}
