#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "convert/conversion_error.h"
#include "convert/random_password.h"
#include "db/ascii_case.h"
#include "db/sqlite_exception.h"
#include "digest/md5.h"
#include "tests/convert/stages/stage_databases.h"

namespace {

const char* const kPassword = "s3cret";
// H(A1) of user:trac:s3cret, worked out apart from the code under test.
const char* const kAliceLine = "alice:trac:0424dc6672272bd0b556eabcefcf297e\n";
const char* const kBobLine = "bob:trac:d33cff89e56f8468eeb4f026651151ed\n";

const char* const kAttributes =
    "SELECT sid, authenticated, name, value FROM session_attribute ORDER BY rowid;";

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// A stage database with the initial password set.
struct TUserStage {
  TUserStage(TTracTarget target, const std::string& sourceSql, const std::string& targetSql = "")
      : db(target, sourceSql, targetSql) {
    db.settings().InitialPassword = kPassword;
  }
  std::string Passwd() const { return ReadFile(db.File("passwd")); }

  TStageDatabases db;
};

}  // namespace

// Attributes replace the converted users' old ones and leave other sids
// alone; a session row is added where none is; the permissions follow the
// letters; "passwd" gets one LF line per user, for its owner only, even when
// it replaces a file anyone could read.
TEST(ConvertUsers, AttributesSessionsPermissionsAndPasswd) {
  TUserStage stage(TTracTarget::New, R"sql(
    INSERT INTO user VALUES ('alice', 'Alice Anderson', 'alice@example.com', 'x', '', '', 'rjk');
    INSERT INTO user VALUES ('bob', NULL, NULL, 'x', '', '', 'aas');
  )sql",
                   R"sql(
    INSERT INTO session_attribute VALUES ('alice', 1, 'name', 'Old Name');
    INSERT INTO session_attribute VALUES ('alice', 0, 'theme', 'dark');
    INSERT INTO session_attribute VALUES ('stranger', 1, 'name', 'Stays');
    INSERT INTO session VALUES ('bob', 1, 1700000000);
    INSERT INTO session VALUES ('alice', 0, 1700000001);
  )sql");
  WriteFile(stage.db.File("passwd"), "old:trac:0000\n");
  chmod(stage.db.File("passwd").c_str(), 0644);

  ConvertUsers(stage.db.context());

  EXPECT_EQ(stage.db.log.lines,
            TLines{"Accounts: 2 read, 2 written with their permissions; passwd: 2 lines"});
  EXPECT_EQ(stage.db.Target(kAttributes), (TRows{{"stranger", "1", "name", "Stays"},
                                                 {"alice", "1", "name", "Alice Anderson"},
                                                 {"alice", "1", "email", "alice@example.com"},
                                                 {"bob", "1", "name", ""},
                                                 {"bob", "1", "email", ""}}));
  EXPECT_EQ(stage.db.Target("SELECT sid, authenticated, last_visit FROM session ORDER BY sid, "
                            "authenticated;"),
            (TRows{{"alice", "0", "1700000001"}, {"alice", "1", "0"}, {"bob", "1", "1700000000"}}));
  EXPECT_EQ(stage.db.Target("SELECT username, action FROM permission ORDER BY rowid;"),
            (TRows{{"alice", "TICKET_VIEW"},
                   {"alice", "REPORT_VIEW"},
                   {"alice", "WIKI_VIEW"},
                   {"alice", "WIKI_CREATE"},
                   {"alice", "WIKI_MODIFY"},
                   {"bob", "TRAC_ADMIN"}}));
  EXPECT_EQ(stage.Passwd(), std::string(kAliceLine) + kBobLine);
  EXPECT_EQ(ModeOf(stage.db.File("passwd")), 0600u);
}

TEST(ConvertUsers, TargetWithoutSessionTableGetsTheAttributesOnly) {
  // The 0.11 schema with its session table dropped.
  TUserStage stage(TTracTarget::Old, R"sql(
    INSERT INTO user VALUES ('alice', 'Alice', 'a@example.com', 'x', '', '', '');
  )sql",
                   "DROP TABLE session;");

  ConvertUsers(stage.db.context());

  EXPECT_EQ(stage.db.Target("SELECT count(*) FROM session_attribute;"), (TRows{{"2"}}));
  EXPECT_EQ(stage.Passwd(), kAliceLine);
}

// Legacy bytes are read as Windows-1252 and everything is written in UTF-8;
// the digest is over the UTF-8 id, the one a browser sends.
TEST(ConvertUsers, LegacyBytesBecomeUtf8InTargetAndPasswd) {
  TUserStage stage(TTracTarget::New, R"sql(
    INSERT INTO user VALUES ('J' || X'FC' || 'rgen', X'93' || 'Jay' || X'94', '', 'x', '', '', 'j');
  )sql");

  ConvertUsers(stage.db.context());

  EXPECT_EQ(stage.db.Target("SELECT sid, value FROM session_attribute WHERE name = 'name';"),
            (TRows{{"J\xC3\xBCrgen", "\xE2\x80\x9CJay\xE2\x80\x9D"}}));
  EXPECT_EQ(stage.db.Target("SELECT username FROM permission;"), (TRows{{"J\xC3\xBCrgen"}}));
  EXPECT_EQ(stage.Passwd(), "J\xC3\xBCrgen:trac:51e670a0374ab630ebc9b3c9ce834e6c\n");
}

// Without rows the stage neither creates nor touches "passwd".
TEST(ConvertUsers, NoUsersLeavePasswdAsItWas) {
  {
    TUserStage stage(TTracTarget::Old, "");
    ConvertUsers(stage.db.context());
    EXPECT_EQ(stage.db.log.lines, TLines{"Accounts: 0 read"});
    EXPECT_FALSE(Exists(stage.db.File("passwd")));
  }
  TUserStage stage(TTracTarget::Old, "");
  WriteFile(stage.db.File("passwd"), "old:trac:0000\n");
  chmod(stage.db.File("passwd").c_str(), 0644);
  ConvertUsers(stage.db.context());
  EXPECT_EQ(stage.Passwd(), "old:trac:0000\n");
  EXPECT_EQ(ModeOf(stage.db.File("passwd")), 0644u);
}

// A missing column stops the run at the first user, at the moment it is
// needed: what was committed before stays, the open attribute transaction
// is rolled back, and "passwd" has been emptied already.
TEST(ConvertUsers, MissingColumnStopsWhereItIsNeeded) {
  struct TCase {
    const char* missing;
    TRows attributes;  // alice's, after the run stopped
  };
  const TRows oldAttributes{{"alice", "1", "name", "Old"}};
  const TRows newAttributes{{"alice", "1", "name", "Alice"},
                            {"alice", "1", "email", "a@example.com"}};
  const TCase cases[] = {
      {"id", oldAttributes},
      {"name", {}},
      {"email", {}},
      {"capabilities", newAttributes},
  };
  for (const TCase& c : cases) {
    std::string columns;
    std::string values;
    const std::pair<const char*, const char*> all[] = {{"id", "'alice'"},
                                                       {"name", "'Alice'"},
                                                       {"email", "'a@example.com'"},
                                                       {"capabilities", "'r'"}};
    for (const auto& [column, value] : all) {
      if (std::string(column) == c.missing) continue;
      columns += std::string(columns.empty() ? "" : ", ") + column + " text";
      values += std::string(values.empty() ? "" : ", ") + value;
    }
    TUserStage stage(TTracTarget::New,
                     "DROP TABLE user; CREATE TABLE user(" + columns +
                         ");"
                         "INSERT INTO user VALUES (" +
                         values + ");",
                     "INSERT INTO session_attribute VALUES ('alice', 1, 'name', 'Old');");
    WriteFile(stage.db.File("passwd"), "old:trac:0000\n");

    EXPECT_EQ(FailureOf<ESQLiteException>([&] { ConvertUsers(stage.db.context()); }),
              "Field not found in dataset: " + std::string(c.missing));
    stage.db.Close();
    EXPECT_EQ(stage.db.Target(kAttributes), c.attributes) << "without " << c.missing;
    EXPECT_EQ(stage.db.Target("SELECT count(*) FROM session;"),
              (TRows{{c.attributes == newAttributes ? "1" : "0"}}))
        << "without " << c.missing;
    EXPECT_EQ(stage.db.Target("SELECT count(*) FROM permission;"), (TRows{{"0"}}));
    // The ids are all checked before "passwd" is opened.
    EXPECT_EQ(stage.Passwd(), c.missing == std::string("id") ? "old:trac:0000\n" : "")
        << "without " << c.missing;
  }
}

// A failure at a later user leaves "passwd" closed with the lines of the
// users before it, complete.
TEST(ConvertUsers, FailureLeavesPasswdWithTheEarlierUsersLines) {
  TUserStage stage(TTracTarget::Old, R"sql(
    INSERT INTO user VALUES ('alice', 'Alice', '', 'x', '', '', 'r');
    INSERT INTO user VALUES ('bob', 'Bob', '', 'x', '', '', 'r');
  )sql",
                   R"sql(
    CREATE TRIGGER refuse BEFORE INSERT ON permission WHEN NEW.username = 'bob'
    BEGIN SELECT RAISE(ABORT, 'refused by the target'); END;
  )sql");

  EXPECT_THROW(ConvertUsers(stage.db.context()), ESQLiteException);

  EXPECT_EQ(stage.Passwd(), kAliceLine);
  EXPECT_EQ(stage.db.Target("SELECT DISTINCT sid FROM session_attribute;"),
            (TRows{{"alice"}, {"bob"}}));
}

// Ids that "passwd" cannot hold apart, or that reading turns into one,
// stop the run before anything of that user is written, so no account takes
// another's name, mail or rights. (A zero byte is refused before the run
// changes anything: check_tables_test.cpp.)
TEST(ConvertUsers, IdsThatCannotStayApartStopTheRunBeforeTheirUser) {
  struct TCase {
    const char* name;
    std::string users;  // values of the id column, one row each
    std::string message;
    TRows convertedSids;
  };
  const TRows alice{{"alice"}};
  const std::vector<TCase> cases{
      {"line break", "('alice'), ('x' || char(10) || 'admin:trac:0123')",
       "User row 2, id \"x\\nadmin:trac:0123\", holds a line break and cannot go into passwd",
       alice},
      {"colon", "('alice'), ('evil:trac:0000')",
       "User row 2, id \"evil:trac:0000\", holds a colon, which separates the fields of passwd",
       alice},
      {"escape sequence", "('alice'), ('x' || char(27) || ']0;owned' || char(7))",
       "User row 2, id \"x\\x1b]0;owned\\x07\", holds a control character", alice},
      {"DEL", "('alice'), ('x' || char(127))",
       "User row 2, id \"x\\x7f\", holds a control character", alice},
      {"legacy bytes read as another id",
       "('J\xC3\xB6rg'), ('J' || CAST(X'F6' AS TEXT) || 'rg')",
       "User row 2, id \"J\xC3\xB6rg\", reads as the same account as user row 1",
       {{"J\xC3\xB6rg"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TUserStage stage(TTracTarget::Old, "INSERT INTO user (id) VALUES " + c.users + ";");
    WriteFile(stage.db.File("passwd"), "old:trac:0000\n");

    EXPECT_EQ(FailureOf<EConversionError>([&] { ConvertUsers(stage.db.context()); }), c.message);
    const std::string passwd = stage.Passwd();
    if (c.convertedSids.empty()) {
      EXPECT_EQ(passwd, "old:trac:0000\n");
    } else {
      EXPECT_EQ(passwd.substr(0, passwd.find(':')), c.convertedSids[0][0]);
      EXPECT_EQ(std::count(passwd.begin(), passwd.end(), '\n'), 1);
    }
    EXPECT_EQ(stage.db.Target("SELECT DISTINCT sid FROM session_attribute;"), c.convertedSids);
  }
}

// Every account would get the empty password, which anyone can guess.
TEST(ConvertUsers, EmptyInitialPasswordConvertsNobody) {
  TUserStage stage(TTracTarget::Old, R"sql(
    INSERT INTO user VALUES ('alice', 'Alice', '', 'x', '', '', 'r');
  )sql");
  stage.db.settings().InitialPassword.clear();

  EXPECT_THROW(ConvertUsers(stage.db.context()), EConversionError);

  EXPECT_FALSE(Exists(stage.db.File("passwd")));
  EXPECT_EQ(stage.db.Target("SELECT count(*) FROM session_attribute;"), (TRows{{"0"}}));
}

// CVSTrac's "anonymous" gives the visitors' rights and is no account: no
// password line, no attributes, no authenticated session, and what an
// earlier conversion made of it as an account goes. Its unauthenticated
// session, Trac's own, stays.
TEST(ConvertUsers, AnonymousGetsRightsButNoAccount) {
  TUserStage stage(TTracTarget::New, R"sql(
    INSERT INTO user VALUES ('anonymous', 'Passers-by', 'x@example.com', 'x', '', '', 'jr');
    INSERT INTO user VALUES ('alice', 'Alice Anderson', 'alice@example.com', 'x', '', '', '');
  )sql",
                   R"sql(
    INSERT INTO session_attribute VALUES ('anonymous', 1, 'name', 'Passers-by');
    INSERT INTO session_attribute VALUES ('anonymous', 0, 'theme', 'dark');
    INSERT INTO session VALUES ('anonymous', 1, 0);
    INSERT INTO session VALUES ('anonymous', 0, 1700000000);
  )sql");

  ConvertUsers(stage.db.context());

  EXPECT_EQ(stage.Passwd(), kAliceLine);
  EXPECT_EQ(stage.db.Target(kAttributes), (TRows{{"anonymous", "0", "theme", "dark"},
                                                 {"alice", "1", "name", "Alice Anderson"},
                                                 {"alice", "1", "email", "alice@example.com"}}));
  EXPECT_EQ(stage.db.Target("SELECT sid, authenticated FROM session ORDER BY sid, authenticated;"),
            (TRows{{"alice", "1"}, {"anonymous", "0"}}));
  EXPECT_EQ(
      stage.db.Target("SELECT username, action FROM permission ORDER BY rowid;"),
      (TRows{
          {"anonymous", "WIKI_VIEW"}, {"anonymous", "TICKET_VIEW"}, {"anonymous", "REPORT_VIEW"}}));
}

// Each account its own password: listed beside its name in the named file,
// for its owner only, digested into "passwd"; no shared password needed. A
// dry run keeps the list from the disk.
TEST(ConvertUsers, PasswordsOfTheirOwnGoToTheListAndIntoPasswd) {
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "real run");
    TUserStage stage(TTracTarget::Old, R"sql(
      INSERT INTO user VALUES ('alice', 'Alice', '', 'x', '', '', 'r');
      INSERT INTO user VALUES ('anonymous', '', '', 'x', '', '', 'r');
      INSERT INTO user VALUES ('bob', 'Bob', '', 'x', '', '', '');
    )sql");
    const std::string list = stage.db.File("own-passwords");
    stage.db.settings().InitialPassword.clear();
    stage.db.settings().PasswordPerUserPath = list;
    stage.db.settings().DryRun = dryRun;
    if (!dryRun) WriteFile(list, "stale 0000\n");

    ConvertUsers(stage.db.context());

    if (dryRun) {
      EXPECT_FALSE(Exists(list));
      EXPECT_FALSE(Exists(stage.db.File("passwd")));
      continue;
    }
    EXPECT_EQ(ModeOf(list), 0600u);
    const std::string listed = ReadFile(list);
    ASSERT_EQ(listed.size(), 6 + kPasswordLength + 1 + 4 + kPasswordLength + 1) << listed;
    const std::string alicePassword = listed.substr(6, kPasswordLength);
    const std::string bobPassword = listed.substr(6 + kPasswordLength + 1 + 4, kPasswordLength);
    EXPECT_EQ(listed, "alice " + alicePassword + "\nbob " + bobPassword + "\n");
    EXPECT_NE(alicePassword, bobPassword);
    EXPECT_NE(alicePassword, kPassword);
    const auto line = [](const std::string& user, const std::string& password) {
      return user + ":trac:" + AsciiLower(DigestToHex(DigestOfText(user + ":trac:" + password))) +
             "\n";
    };
    EXPECT_EQ(stage.Passwd(), line("alice", alicePassword) + line("bob", bobPassword));
  }
}
