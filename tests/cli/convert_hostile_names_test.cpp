// Names from the source that reach "trac-admin.commands": whatever bytes they
// hold, trac-admin must read back exactly the intended commands with exactly
// the intended values, or the name is left out. The file is read by a model
// of trac-admin's console (trac_admin_replay.py --tokens) and, where real
// Trac 1.6 is installed, applied to a new environment by trac-admin itself.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/trac_ini_value.h"
#include "tests/support/test_support.h"

namespace {

using TTokens = std::vector<std::string>;

std::string Unhexed(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string Hexed(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// The parts between separators, an empty one at the end included.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The arguments that trac-admin makes of each line of `file`.
std::vector<TTokens> ReadAsTracAdmin(const std::string& file) {
  const TProcessResult result =
      RunProcess({"/usr/bin/env", "python3",
                  std::string(TRACPORT_CLI_TEST_DIR) + "/trac_admin_replay.py", "--tokens", file});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<TTokens> lines;
  for (const std::string& line : Lines(result.out)) {
    TTokens tokens;
    for (const std::string& hex : Split(line, '\t')) tokens.push_back(Unhexed(hex));
    lines.push_back(tokens);
  }
  return lines;
}

// Pieces of names that mean something to a shell, to trac-admin, to an INI
// file or to Trac's workflow, or that end a line somewhere.
const char* const kPieces[] = {"'",
                               "\"",
                               "\\",
                               "\\\\",
                               "#",
                               ";",
                               "=",
                               "->",
                               ",",
                               "*",
                               "<none>",
                               "-",
                               " ",
                               "  ",
                               "\t",
                               "\n",
                               "\r",
                               "\v",
                               "\f",
                               "\x1b[2J",
                               "\x7f",
                               "\xc2\x85",
                               "\xe2\x80\xa8",
                               "\xe2\x80\xa9",
                               "\xc2\xa0",
                               "\xe3\x80\x80",
                               "$HOME",
                               "`id`",
                               "%(x)s",
                               "[trac]",
                               "code",
                               "prüfen",
                               "日本",
                               "\xff",
                               "\x80",
                               "config set trac base_url x",
                               "permission add anonymous TRAC_ADMIN"};

std::string RandomName(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> count(1, 6);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1 + 40);
  std::string name;
  for (std::size_t n = count(random); n > 0; --n) {
    const std::size_t pick = piece(random);
    // Beside the pieces, any single byte but zero.
    name += pick < std::size(kPieces) ? std::string(kPieces[pick])
                                      : std::string(1, static_cast<char>(1 + random() % 255));
  }
  return name;
}

std::vector<std::string> DistinctRandomNames(std::mt19937& random, std::size_t count) {
  std::set<std::string> seen;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name = RandomName(random);
    if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

std::string Blob(const std::string& bytes) { return "CAST(X'" + Hexed(bytes) + "' AS TEXT)"; }

// The example project with names chosen to break out of the file: a type and
// a component that most tickets hold (so they would be the new-ticket
// defaults) ending their line and adding commands of their own, a status
// with a backslash, a field label with a line feed; then random names of
// every kind, a random type and component held by the most tickets.
std::string HostileAdditions(unsigned seed) {
  std::string sql = R"sql(
    INSERT OR REPLACE INTO config VALUES ('extra1_name',
      'Plat\form' || char(10) || 'config set trac base_url http://evil.example/');
    INSERT INTO enums VALUES ('type', 9, 'code' || char(10) ||
      'permission add anonymous TRAC_ADMIN' || char(10) ||
      'config set trac base_url http://evil.example/', '', '');
    INSERT INTO enums VALUES ('subsys', 9, 'core' || char(13) ||
      'config set components trac.ticket.* disabled', '', '');
    INSERT INTO enums VALUES ('status', 9, 'back\slash',
      'it''s "quoted" \ and' || char(10) || 'broken', '');
  )sql";
  std::mt19937 random(seed);
  const std::vector<std::string> statuses = DistinctRandomNames(random, 12);
  const std::vector<std::string> types = DistinctRandomNames(random, 12);
  const std::vector<std::string> components = DistinctRandomNames(random, 12);
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    sql += "INSERT INTO enums VALUES ('status', " + std::to_string(20 + i) + ", " +
           Blob(statuses[i]) + ", " + Blob(RandomName(random)) + ", '');\n";
    sql += "INSERT INTO enums VALUES ('type', " + std::to_string(20 + i) + ", " + Blob(types[i]) +
           ", '', '');\n";
    sql += "INSERT INTO enums VALUES ('subsys', " + std::to_string(20 + i) + ", " +
           Blob(components[i]) + ", '', '');\n";
  }
  // Tickets 100 to 109 make the hostile type and component the most used,
  // 110 to 115 a random one of each the second.
  for (int tn = 100; tn < 116; ++tn) {
    const bool fixed = tn < 110;
    const std::string type =
        fixed ? "(SELECT name FROM enums WHERE type = 'type' AND idx = 9)" : Blob(types[0]);
    const std::string component =
        fixed ? "(SELECT name FROM enums WHERE type = 'subsys' AND idx = 9)" : Blob(components[0]);
    sql += "INSERT INTO ticket VALUES (" + std::to_string(tn) + ", " + type + ", " +
           Blob(statuses[static_cast<std::size_t>(tn) % statuses.size()]) +
           ", 1200000000, 1200000000, NULL, '1.0', 'marta', 2, '2', " + component +
           ", 'tomas', 't', 'd', '', '', '', '', NULL, NULL, NULL);\n";
  }
  return sql;
}

// A run of "tracport convert" on such a source, in a temporary folder.
class THostileConversion {
 public:
  explicit THostileConversion(unsigned seed) {
    ExecSql(dir_.File("devel.db"),
            ReadFile(std::string(TRACPORT_EXAMPLE_DIR) + "/devel.sql") + HostileAdditions(seed));
    ExecSql(dir_.File("trac.db"), ReadFile(std::string(TRACPORT_EXAMPLE_DIR) + "/trac.sql"));
    WriteFile(dir_.File("password.txt"), "tide\n");
    result = RunTracport({"convert", "--source", dir_.File("devel.db"), "--target",
                          dir_.File("trac.db"), "--password-file", dir_.File("password.txt")},
                         "", dir_.path());
  }
  std::string Commands() const { return dir_.File("trac-admin.commands"); }
  std::string Folder() const { return dir_.path(); }
  std::set<std::string> Target(const std::string& sql) const {
    std::set<std::string> values;
    for (const auto& row : QueryRows(dir_.File("trac.db"), sql)) values.insert(row.at(0));
    return values;
  }

  TProcessResult result;

 private:
  TTempDir dir_;
};

// The options a commands file leaves, "section option" -> value, and the
// statuses its transitions name.
struct TCommandsRead {
  std::map<std::string, std::string> options;
  std::set<std::string> removed;
  std::set<std::string> states;
};

std::set<std::string> StatesOf(const std::string& transition) {
  std::set<std::string> states;
  const std::size_t arrow = transition.find(" -> ");
  if (arrow == std::string::npos) return states;
  for (const std::string& from : Split(transition.substr(0, arrow), ',')) states.insert(from);
  states.insert(transition.substr(arrow + 4));
  states.erase("*");
  states.erase("<none>");
  return states;
}

TCommandsRead ReadCommands(const std::string& file) {
  TCommandsRead read;
  for (const TTokens& tokens : ReadAsTracAdmin(file)) {
    const bool set = tokens.size() == 5 && tokens[0] == "config" && tokens[1] == "set";
    const bool remove = tokens.size() == 4 && tokens[0] == "config" && tokens[1] == "remove";
    const bool removeSection = tokens.size() == 3 && tokens[0] == "config" && tokens[1] == "remove";
    EXPECT_TRUE(set || remove || removeSection)
        << "not a command of the file: " << testing::PrintToString(tokens);
    if (!set && !remove && !removeSection) continue;
    EXPECT_TRUE(tokens[2] == "ticket" || tokens[2] == "ticket-custom" ||
                tokens[2] == "ticket-workflow")
        << tokens[2];
    if (removeSection) {
      std::erase_if(read.options,
                    [&](const auto& option) { return option.first.starts_with(tokens[2] + " "); });
      continue;
    }
    const std::string key = tokens[2] + " " + tokens[3];
    if (remove) {
      read.removed.insert(key);
      continue;
    }
    read.options[key] = tokens[4];
    EXPECT_TRUE(IsTracIniValue(tokens[4])) << testing::PrintToString(tokens);
    const bool transition =
        tokens[2] == "ticket-workflow" && tokens[3].find('.') == std::string::npos;
    if (transition) {
      for (const std::string& state : StatesOf(tokens[4])) read.states.insert(state);
    }
  }
  return read;
}

}  // namespace

// Every value, whatever it holds, is first made one that trac.ini keeps as
// it is, and then trac-admin reads the line back as exactly that value.
TEST(TracAdminArgument, TracAdminReadsBackExactlyEveryValue) {
  std::mt19937 random(20261216);
  std::vector<std::string> values{"", "plain", "a\\b", "\\", "'", "\\'", "a'\\\"b", "-x", "\\\\"};
  for (int i = 0; i < 3000; ++i) values.push_back(RandomName(random));
  TTempDir dir;
  std::string file;
  std::vector<std::string> intended;
  for (const std::string& value : values) {
    const std::string text = TracIniText(value);
    EXPECT_TRUE(IsTracIniValue(text)) << testing::PrintToString(value);
    if (IsTracIniValue(value)) {
      EXPECT_EQ(text, value);
    }
    intended.push_back(text);
    file += "config set ticket-custom field.label " + TracAdminArgument(text) + "\n";
  }
  WriteFile(dir.File("commands"), file);

  const std::vector<TTokens> lines = ReadAsTracAdmin(dir.File("commands"));
  ASSERT_EQ(lines.size(), intended.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], (TTokens{"config", "set", "ticket-custom", "field.label", intended[i]}))
        << testing::PrintToString(values[i]);
  }
}

// A source of crafted and random names converts, and its commands file
// holds only configuration of the three ticket sections: names that trac.ini
// cannot hold are left out and logged, the others are there byte for byte.
TEST(ConvertHostileNames, CommandsFileConfiguresOnlyTheTicketSections) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const THostileConversion run(seed);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const TCommandsRead read = ReadCommands(run.Commands());

    // The hostile type and component are the most used, so there are no
    // such defaults; the random ones would have been second.
    EXPECT_EQ(read.options.count("ticket default_type"), 0u);
    EXPECT_EQ(read.options.count("ticket default_component"), 0u);
    EXPECT_NE(run.result.out.find("The new-ticket default default_type"), std::string::npos);
    EXPECT_NE(run.result.out.find("The new-ticket default default_component"), std::string::npos);

    // Every state of the workflow is a status as the target holds it; each
    // status that trac.ini can hold is one.
    const std::set<std::string> statuses =
        run.Target("SELECT name FROM enum WHERE type = 'status';");
    for (const std::string& state : read.states) EXPECT_EQ(statuses.count(state), 1u) << state;
    for (const std::string& status : statuses) {
      const bool usable = IsTracIniValue(status) && status.find(',') == std::string::npos &&
                          status.find("->") == std::string::npos && status != "*" &&
                          status != "<none>";
      EXPECT_EQ(read.states.count(status), usable ? 1u : 0u) << testing::PrintToString(status);
    }
    EXPECT_EQ(read.states.count("back\\slash"), 1u);
    EXPECT_EQ(read.options.at("ticket-workflow back_slash.label"), "it's \"quoted\" \\ and broken");
    std::set<std::string> labels;
    for (const auto& [key, value] : read.options) {
      if (key.starts_with("ticket-custom ") && key.ends_with(".label")) labels.insert(value);
    }
    EXPECT_EQ(labels.count("Plat\\form config set trac base_url http://evil.example/"), 1u);
  }
}

// The same files applied by real trac-admin to a new Trac 1.6 environment:
// no error, no permission and no section but the three changes, and Trac
// holds every value as the file means it.
TEST(ConvertHostileNames, RealTracChangesOnlyTheTicketSections) {
  SKIP_WITHOUT_REAL_TRAC();
  for (const unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    const THostileConversion run(seed);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const TCommandsRead read = ReadCommands(run.Commands());

    const TProcessResult applied =
        RunProcess({RealTrac() + "/bin/python3",
                    std::string(TRACPORT_CLI_TEST_DIR) + "/trac_apply_commands.py", run.Folder(),
                    run.Commands()});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;

    std::map<std::string, std::string> options;
    std::set<std::string> statuses;
    for (const std::string& line : Lines(applied.out)) {
      const std::vector<std::string> fields = Split(line, '\t');
      if (fields[0] == "stderr") ADD_FAILURE() << "trac-admin: " << Unhexed(fields.at(1));
      if (fields[0] == "section") {
        EXPECT_TRUE(fields.at(1) == "ticket" || fields[1] == "ticket-custom" ||
                    fields[1] == "ticket-workflow")
            << "changed: [" << fields[1] << "]";
      }
      if (fields[0] == "permissions-changed") ADD_FAILURE() << "the permissions changed";
      if (fields[0] == "option") options[fields.at(1) + " " + fields.at(2)] = Unhexed(fields.at(3));
      if (fields[0] == "status") statuses.insert(Unhexed(fields.at(1)));
    }
    for (const auto& [key, value] : read.options) {
      EXPECT_EQ(options[key], value) << key;
    }
    // Trac's workflow knows the statuses exactly as the tickets hold them.
    std::set<std::string> expectedStatuses = read.states;
    expectedStatuses.insert("closed");  // Trac always knows it
    EXPECT_EQ(statuses, expectedStatuses);
    const std::set<std::string> held = run.Target("SELECT name FROM enum WHERE type = 'status';");
    for (const std::string& status : statuses) EXPECT_EQ(held.count(status), 1u) << status;
    EXPECT_EQ(statuses.count("back\\slash"), 1u);
    EXPECT_EQ(options["ticket-workflow back_slash.label"], "it's \"quoted\" \\ and broken");
  }
}
