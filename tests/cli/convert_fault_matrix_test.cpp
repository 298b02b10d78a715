#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/side_files.h"
#include "tests/cli/tracport_copy.h"
#include "tests/support/test_support.h"

// Hostile files and odd data, each through `tracport convert` as an operator
// would meet it: the exit status, the message, what the target holds
// afterwards and what became of the side files. One table per family.

namespace {

namespace fs = std::filesystem;
using TRows = std::vector<std::vector<std::string>>;

// A copy of the executable with our own project beside it (devel.db, a
// fresh Trac 0.11 trac.db) and the password in "pw".
struct TProjectRun {
  TProjectRun() {
    BuildFixture(tracport.File("devel.db"), "cvstrac-project.sql");
    BuildTracFixture(tracport.File("trac.db"), "0.11");
    WriteFile(tracport.File("pw"), "secret\n");
  }
  std::string File(const std::string& name) const { return tracport.File(name); }
  TProcessResult Convert(std::vector<std::string> extra = {}, const std::string& input = "",
                         TChildSetup setup = {}) const {
    std::vector<std::string> args{"convert", "--password-file", "pw"};
    args.insert(args.end(), extra.begin(), extra.end());
    setup.timeoutSeconds = 60;
    return tracport.Run(args, input, setup);
  }
  TRows Target(const std::string& sql) const { return QueryRows(File("trac.db"), sql); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tracport.dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TTracportCopy tracport;
};

void ExpectIntact(const TProjectRun& run) {
  EXPECT_EQ(run.Target("PRAGMA integrity_check;"), (TRows{{"ok"}}));
}

// The side files of the run's folder, name -> content, those that exist.
std::map<std::string, std::string> SideFiles(const TProjectRun& run) {
  std::map<std::string, std::string> files;
  for (const TSideFileKind& file : kSideFiles) {
    if (fs::is_regular_file(run.File(file.name))) files[file.name] = ReadFile(run.File(file.name));
  }
  return files;
}

// A refused run: the target is byte for byte what it was, no side file has
// changed and no other name has appeared.
struct TUnchanged {
  explicit TUnchanged(const TProjectRun& run)
      : run_(run),
        target_(ReadFile(run.File("trac.db"))),
        entries_(run.Entries()),
        sideFiles_(SideFiles(run)) {}
  void Expect() const {
    EXPECT_EQ(ReadFile(run_.File("trac.db")), target_) << "the target changed";
    EXPECT_EQ(run_.Entries(), entries_);
    EXPECT_EQ(SideFiles(run_), sideFiles_);
  }

 private:
  const TProjectRun& run_;
  std::string target_;
  std::vector<std::string> entries_;
  std::map<std::string, std::string> sideFiles_;
};

}  // namespace

// Files that are not what they claim to be, or that cannot be read as they
// should: refused before the target changes. "{dir}" in a message stands for
// the folder of the run.
TEST(FaultMatrix, BadFiles) {
  struct TCase {
    const char* name;
    std::function<void(TProjectRun&)> prepare;
    std::vector<std::string> args;  // after "convert"
    std::string standardInput;      // a file of the run's folder or a device
    int exitCode;
    std::string err;
  };
  const std::vector<TCase> cases{
      {"source and target the same file",
       [](TProjectRun&) {},
       {"--password-file", "pw", "--source", "trac.db", "--target", "trac.db"},
       "",
       2,
       "tracport: source \"trac.db\" and target \"trac.db\" are the same file; nothing was "
       "opened.\n"},
      {"source a link to the target",
       [](TProjectRun& run) { fs::create_symlink("trac.db", run.File("alias.db")); },
       {"--password-file", "pw", "--source", "alias.db", "--target", "trac.db"},
       "",
       2,
       "tracport: source \"alias.db\" and target \"trac.db\" are the same file; nothing was "
       "opened.\n"},
      {"source a hard link to the default target",
       [](TProjectRun& run) { fs::create_hard_link(run.File("trac.db"), run.File("twin.db")); },
       {"--password-file", "pw", "--source", "twin.db"},
       "",
       2,
       "tracport: source \"twin.db\" and target \"{dir}/trac.db\" are the same file; nothing "
       "was opened.\n"},
      {"empty source",
       [](TProjectRun& run) { WriteFile(run.File("devel.db"), ""); },
       {"--password-file", "pw"},
       "",
       1,
       "tracport: Tables that the conversion needs are missing (source: config, enums, user, "
       "ticket, "
       "tktchng, chng, wiki); nothing was changed.\n"},
      {"a Trac database as the source",
       [](TProjectRun& run) {
         fs::remove(run.File("devel.db"));
         BuildTracFixture(run.File("devel.db"), "0.11");
       },
       {"--password-file", "pw"},
       "",
       1,
       "tracport: Tables that the conversion needs are missing (source: config, enums, user, "
       "tktchng, "
       "chng); nothing was changed.\n"},
      {"text as the source",
       [](TProjectRun& run) { WriteFile(run.File("devel.db"), std::string(4096, 'x')); },
       {"--password-file", "pw"},
       "",
       1,
       "tracport: Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : file is not a database, "
       "file "
       "\"{dir}/devel.db\"\n"},
      {"the device /dev/zero as the password file",
       [](TProjectRun&) {},
       {"--password-file", "/dev/zero"},
       "",
       2,
       "tracport: the password file \"/dev/zero\" is a device, not a regular file or a pipe; "
       "nothing was changed.\n"},
      {"a folder as the password file",
       [](TProjectRun& run) { fs::create_directory(run.File("pwdir")); },
       {"--password-file", "pwdir"},
       "",
       2,
       "tracport: the password file \"pwdir\" is a folder, not a regular file or a pipe; "
       "nothing was changed.\n"},
      {"a named pipe that nobody writes to as the password file",
       [](TProjectRun& run) { ASSERT_EQ(mkfifo(run.File("pwpipe").c_str(), 0600), 0); },
       {"--password-file", "pwpipe"},
       "",
       2,
       kNoPasswordLine},
      {"a password file whose first line is longer than 4096 bytes",
       [](TProjectRun& run) { WriteFile(run.File("pw"), std::string(4097, 's') + "\n"); },
       {"--password-file", "pw"},
       "",
       2,
       "tracport: the first line of the password file \"pw\" is longer than 4096 bytes, which "
       "is no password; nothing was changed.\n"},
      {"/dev/zero as standard input",
       [](TProjectRun&) {},
       {},
       "/dev/zero",
       2,
       "tracport: standard input is a device, not a regular file or a pipe: give the initial "
       "password with --password-file FILE; nothing was changed.\n"},
      {"standard input without a line end for 5000 bytes",
       [](TProjectRun& run) { WriteFile(run.File("long"), std::string(5000, 's')); },
       {},
       "long",
       2,
       "tracport: the first line of standard input is longer than 4096 bytes, which is no "
       "password; nothing was changed.\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    c.prepare(run);
    const TUnchanged unchanged(run);
    TChildSetup setup;
    setup.timeoutSeconds = 60;
    if (!c.standardInput.empty()) {
      setup.standardInput =
          c.standardInput.front() == '/' ? c.standardInput : run.File(c.standardInput);
    }
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TProcessResult result = run.tracport.Run(args, "", setup);

    EXPECT_EQ(result.exitCode, c.exitCode);
    std::string expected = c.err;
    if (const std::size_t at = expected.find("{dir}"); at != std::string::npos) {
      expected.replace(at, 5, run.tracport.dir.path());
    }
    EXPECT_EQ(result.err, expected);
    unchanged.Expect();
  }
}

// A source that the user may not reach is named as such, not as missing.
// Root reaches everything, so the run drops its rights for this.
TEST(FaultMatrix, SourceInAFolderWithoutTheRightToEnterIt) {
  TProjectRun run;
  fs::create_directory(run.File("locked"));
  fs::rename(run.File("devel.db"), run.File("locked/devel.db"));
  for (const char* name : {"", "tracport", "pw", "trac.db"}) {
    chmod(run.File(name).c_str(), name[0] == '\0' || std::string(name) == "tracport" ? 0755 : 0644);
  }
  ASSERT_EQ(chmod(run.File("locked").c_str(), 0666), 0);
  const TUnchanged unchanged(run);

  TChildSetup asNobody;
  asNobody.unprivileged = true;
  const TProcessResult result = run.Convert({"--source", "locked/devel.db"}, "", asNobody);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "tracport: source database \"locked/devel.db\" cannot be reached (Permission "
            "denied); nothing was opened.\n");
  unchanged.Expect();
}

// Names planted where the side files go: links (to a file of the user, or
// to nowhere), folders, pipes, a second name of another file. Each is
// refused before the target changes; nothing is written through it.
TEST(FaultMatrix, PlantedSideFileNames) {
  struct TCase {
    const char* name;
    std::function<void(const std::string& victim, const std::string& planted)> plant;
    std::string kind;
  };
  const std::vector<TCase> cases{
      {"link to a file",
       [](const std::string& victim, const std::string& planted) {
         fs::create_symlink(victim, planted);
       },
       "exists as a symbolic link, not as a regular file"},
      {"dangling link",
       [](const std::string& victim, const std::string& planted) {
         fs::create_symlink(victim + ".new", planted);
       },
       "exists as a symbolic link, not as a regular file"},
      {"folder",
       [](const std::string&, const std::string& planted) { fs::create_directory(planted); },
       "exists as a folder, not as a regular file"},
      {"named pipe",
       [](const std::string&, const std::string& planted) {
         ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
       },
       "exists as a named pipe, not as a regular file"},
      {"hard link",
       [](const std::string& victim, const std::string& planted) {
         fs::create_hard_link(victim, planted);
       },
       "has 2 hard links, so another name shares its content"},
  };
  for (const TSideFileKind& side : kSideFiles) {
    const std::string sideFile = side.name;
    for (const TCase& c : cases) {
      SCOPED_TRACE(sideFile + ": " + c.name);
      TProjectRun run;
      const std::string victim = run.File("victim");
      WriteFile(victim, "precious\n");
      ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
      c.plant(victim, run.File(sideFile));
      const TUnchanged unchanged(run);

      const TProcessResult result = run.Convert();
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "tracport: Side file \"" + sideFile + "\" " + c.kind +
                                ": remove it or run elsewhere.\n");
      unchanged.Expect();
      EXPECT_EQ(ReadFile(victim), "precious\n");
      struct stat status {};
      ASSERT_EQ(stat(victim.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
  }
}

// Ids that would merge two accounts or write fields of their choosing into
// "passwd": the run stops before anything of that user is written; the
// project's own users before it are converted. A zero byte is found
// before the target changes.
TEST(FaultMatrix, CollidingAccounts) {
  struct TCase {
    const char* name;
    std::string ids;  // extra rows of the source's user table
    std::string err;
    int accountsBefore;  // accounts converted before the run stopped (the
                         // project's "anonymous" row is none)
  };
  const std::vector<TCase> cases{
      {"zero byte", "('bob' || char(0) || 'x')",
       "tracport: Names that hold a zero byte would read cut short at it and could merge with "
       "other names "
       "(user row 6, id \"bob\\x00x\"); nothing was changed.\n",
       0},
      {"legacy bytes that read as another row's id",
       "('J\xC3\xB6rg'), ('J' || CAST(X'F6' AS TEXT) || 'rg')",
       "tracport: User row 7, id \"J\xC3\xB6rg\", reads as the same account as user row 6.\n", 5},
      {"colon", "('evil:trac:0000')",
       "tracport: User row 6, id \"evil:trac:0000\", holds a colon, which separates the fields of "
       "passwd.\n",
       4},
      {"escape sequence", "('x' || char(27) || ']0;owned' || char(7))",
       "tracport: User row 6, id \"x\\x1b]0;owned\\x07\", holds a control character.\n", 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    ExecSql(run.File("devel.db"), "INSERT INTO user (id) VALUES " + c.ids + ";");
    WriteFile(run.File("passwd"), "old:trac:0000\n");

    const TProcessResult result = run.Convert();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    ExpectIntact(run);
    const std::string passwd = ReadFile(run.File("passwd"));
    if (c.accountsBefore == 0) {
      EXPECT_EQ(passwd, "old:trac:0000\n");
    } else {
      EXPECT_EQ(std::count(passwd.begin(), passwd.end(), '\n'), c.accountsBefore);
    }
    EXPECT_EQ(run.Target("SELECT count(DISTINCT sid) FROM session_attribute;"),
              (TRows{{std::to_string(c.accountsBefore)}}));
    EXPECT_EQ(run.Target("SELECT count(*) FROM session_attribute WHERE sid LIKE '%:%' OR sid "
                         "GLOB '*[^ -~]*' AND sid NOT GLOB 'J*rg';"),
              (TRows{{"0"}}));
  }
}

// Limits of the machine: a file-size limit and a log that cannot be written
// end the run with a message and exit 1, never by a signal; the target stays
// a valid database. Many changes at one moment all arrive, each at a time of
// its own.
TEST(FaultMatrix, Limits) {
  {
    SCOPED_TRACE("file-size limit below the target's size");
    TProjectRun run;
    // A wiki text that the target cannot take without growing.
    ExecSql(run.File("devel.db"),
            "INSERT INTO wiki VALUES ('Big', -1262900000, 0, 'ines', '', "
            "hex(zeroblob(300000)));");
    const long long size = static_cast<long long>(fs::file_size(run.File("trac.db")));
    TChildSetup limited;
    limited.fileSizeLimit = size - 1;
    const TProcessResult result = run.Convert({}, "", limited);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // SQLite does not keep the system's error of a write; the limit is named.
    EXPECT_NE(result.err.find("(File too large: the file-size limit (ulimit -f) is " +
                              std::to_string(size - 1) + " bytes), file \""),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("Conversion Completed"), std::string::npos);
    ExpectIntact(run);
    for (const char* name : {"passwd", "Trac.ini.custom"}) {
      if (fs::exists(run.File(name))) {
        const std::string content = ReadFile(run.File(name));
        EXPECT_TRUE(content.empty() || content.back() == '\n') << name;
      }
    }
  }
  {
    SCOPED_TRACE("log to a full device");
    TProjectRun run;
    const TUnchanged unchanged(run);
    TChildSetup fullDevice;
    fullDevice.standardOutput = "/dev/full";
    const TProcessResult result = run.Convert({}, "", fullDevice);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tracport: Disk full: standard output.\n");
    // The first line of the log comes before the target is cleared.
    unchanged.Expect();
  }
  {
    SCOPED_TRACE("five hundred changes of one field at one moment");
    TProjectRun run;
    ExecSql(run.File("devel.db"),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
            "INSERT INTO tktchng (tn, user, chngtime, fieldid, oldval, newval) "
            "SELECT 9999, 'alice', 1200000000, 'status', 'new', 'open' FROM n;");
    const TProcessResult result = run.Convert();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectIntact(run);
    EXPECT_EQ(run.Target("SELECT count(*), count(DISTINCT time) FROM ticket_change WHERE ticket "
                         "= 9999 AND field = 'status';"),
              (TRows{{"500", "500"}}));
  }
}

// Locks held by another program fail the run at once, before the target
// changes: the run does not wait and does not clear half of it.
TEST(FaultMatrix, Locks) {
  struct TCase {
    const char* name;
    const char* file;
    const char* lockStatement;
  };
  const std::vector<TCase> cases{
      {"target locked for writing and reading", "trac.db", "BEGIN EXCLUSIVE;"},
      {"target reserved by a writer", "trac.db", "BEGIN IMMEDIATE;"},
      {"source locked for writing and reading", "devel.db", "BEGIN EXCLUSIVE;"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    const TUnchanged unchanged(run);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(run.File(c.file).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, c.lockStatement, nullptr, nullptr, nullptr), SQLITE_OK);
    // An exclusive lock is taken with the first write.
    if (std::string(c.lockStatement) == "BEGIN EXCLUSIVE;") {
      ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE lock_holder(x);", nullptr, nullptr, nullptr),
                SQLITE_OK);
    }

    const TProcessResult result = run.Convert();
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("database is locked"), std::string::npos) << result.err;
    unchanged.Expect();
    ExpectIntact(run);
  }
}

// A source or target of another layout, and names that would read cut short
// at a zero byte: refused with all of them in one message before anything
// changes, so a target converted before keeps its tickets and the side files
// stay as they were.
TEST(FaultMatrix, RefusedBeforeTheTargetIsCleared) {
  struct TCase {
    const char* name;
    std::string source, target;  // SQL run on each after a completed run
    std::string err;             // "{enums}": the number of the project's enums rows
  };
  const std::vector<TCase> cases{
      {"a source ticket without remarks, a target ticket without keywords",
       "ALTER TABLE ticket DROP COLUMN remarks;", "ALTER TABLE ticket DROP COLUMN keywords;",
       "tracport: Columns that the conversion needs are missing (source: ticket.remarks; target: "
       "ticket.keywords); nothing was changed.\n"},
      {"two components and a version that a zero byte would cut short",
       "INSERT INTO enums VALUES ('subsys', 90, 'a' || char(0) || 'x', '', ''), "
       "('subsys', 91, 'a' || char(0) || 'y', '', '');"
       "UPDATE ticket SET version = CAST(X'C3BF00C3BE' AS TEXT) WHERE rowid = "
       "(SELECT min(rowid) FROM ticket);",
       "",
       "tracport: Names that hold a zero byte would read cut short at it and could merge with "
       "other names "
       "(enums row {enums+1}, name \"a\\x00x\"; enums row {enums+2}, name \"a\\x00y\"; ticket "
       "row 1, version \"\xC3\xBF\\x00\xC3\xBE\"); nothing was changed.\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    ASSERT_EQ(run.Convert().exitCode, 0);
    const int enums =
        std::stoi(QueryRows(run.File("devel.db"), "SELECT count(*) FROM enums;")[0][0]);
    ExecSql(run.File("devel.db"), c.source);
    if (!c.target.empty()) ExecSql(run.File("trac.db"), c.target);
    const TUnchanged unchanged(run);

    const TProcessResult result = run.Convert();
    EXPECT_EQ(result.exitCode, 1);
    std::string err = c.err;
    for (int n : {1, 2}) {
      const std::string mark = "{enums+" + std::to_string(n) + "}";
      if (const std::size_t at = err.find(mark); at != std::string::npos) {
        err.replace(at, mark.size(), std::to_string(enums + n));
      }
    }
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, "");
    unchanged.Expect();
    EXPECT_NE(run.Target("SELECT count(*) FROM ticket;"), (TRows{{"0"}}));
  }
}

// Another program adds tickets with their changes while the run goes, a
// ticket and its changes in one transaction each. The run reads the source
// as one snapshot: every change it converts belongs to a ticket it converts,
// and each ticket it converts comes with all its changes.
TEST(FaultMatrix, SourceWrittenDuringTheRun) {
  for (const bool wal : {true, false}) {
    SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
    TProjectRun run;
    const std::string source = run.File("devel.db");
    // Enough tickets for the run to take a while.
    ExecSql(source,
            std::string(wal ? "PRAGMA journal_mode = WAL;" : "") +
                "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 3999) "
                "INSERT INTO ticket (tn, type, status, origtime, changetime, title) "
                "SELECT i, 'code', 'new', 1300000000, 1300000000, 'bulk' FROM n;"
                "INSERT INTO tktchng SELECT tn, 'ann', 1300000001, 'status', 'new', 'open' "
                "FROM ticket WHERE tn >= 1000;");

    // The writer starts once the run has checked its tables, so it has
    // begun its snapshot; it goes on until the run has ended.
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> committed{0}, refused{0};
    std::thread writer([&] {
      while (!started && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sqlite3* db = nullptr;
      sqlite3_open(source.c_str(), &db);
      for (int tn = 100000; !done; ++tn) {
        const std::string n = std::to_string(tn);
        const int rc = sqlite3_exec(
            db,
            ("BEGIN IMMEDIATE; INSERT INTO ticket (tn, type, status, origtime, changetime, title) "
             "VALUES (" +
             n +
             ", 'code', 'new', 1300000000, 1300000000, 'late');"
             "INSERT INTO tktchng VALUES (" +
             n +
             ", 'eve', 1300000001, 'status', 'new', 'open');"
             "INSERT INTO tktchng VALUES (" +
             n +
             ", 'eve', 1300000002, 'title', 'a', 'b');"
             "COMMIT;")
                .c_str(),
            nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
          ++committed;
        } else {
          ++refused;
          sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      sqlite3_close(db);
    });
    TProcessResult result;
    const std::string command =
        "cd '" + run.tracport.dir.path() + "' && exec ./tracport convert --password-file pw 2>err";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
      result.out += line;
      if (std::string(line).rfind("Trac database: version", 0) == 0) started = true;
    }
    const int status = pclose(out);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(run.File("err"));
    done = true;
    writer.join();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // With a write-ahead log the writer commits meanwhile; with a rollback
    // journal the run's snapshot keeps it from committing until the run ends.
    EXPECT_GT((wal ? committed : refused).load(), 0);
    if (!wal) {
      EXPECT_EQ(run.Target("SELECT count(*) FROM ticket WHERE id >= 100000;"), (TRows{{"0"}}));
    }
    ExpectIntact(run);
    EXPECT_EQ(run.Target("SELECT count(*) FROM ticket_change WHERE ticket NOT IN "
                         "(SELECT id FROM ticket);"),
              (TRows{{"0"}}));
    const std::string converted = "0" + [&] {
      std::string ids;
      for (const auto& row : run.Target("SELECT id FROM ticket;")) ids += "," + row[0];
      return ids;
    }();
    EXPECT_EQ(run.Target("SELECT count(*) FROM ticket_change;"),
              QueryRows(source, "SELECT count(*) FROM tktchng WHERE tn IN (" + converted + ");"));
    // The project's accounts; its "anonymous" is none.
    const std::string passwd = ReadFile(run.File("passwd"));
    EXPECT_EQ(std::count(passwd.begin(), passwd.end(), '\n'), 4);
  }
}

// A failure on a file names the file and the system's cause, also where
// SQLite's own message names neither: a source in write-ahead-log mode
// whose shared-memory file is missing and cannot be made, and a target the
// user may not write. Root may write anything, so the run drops its rights.
TEST(FaultMatrix, MessagesNameTheFileAndTheCause) {
  struct TCase {
    const char* name;
    std::function<void(TProjectRun&)> prepare;
    std::vector<std::string> args;
    std::string err;  // "{dir}": the folder of the run
  };
  const std::vector<TCase> cases{
      {"write-ahead log without its shared memory in a folder the user may not write",
       [](TProjectRun& run) {
         fs::create_directory(run.File("ro"));
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(run.File("devel.db").c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db,
                                "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                "INSERT INTO wiki VALUES ('Late', -1300000000, 0, 'eve', '', 'x');",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         // The log holds a commit while the connection is open.
         fs::copy_file(run.File("devel.db"), run.File("ro/devel.db"));
         fs::copy_file(run.File("devel.db-wal"), run.File("ro/devel.db-wal"));
         sqlite3_close(db);
         ASSERT_EQ(chmod(run.File("ro").c_str(), 0555), 0);
       },
       {"--source", "ro/devel.db"},
       "tracport: Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : unable to open database "
       "file (No "
       "such file or directory; its folder cannot be written: Permission denied), file "
       "\"{dir}/ro/devel.db-shm\"\n"},
      {"a target the user may not write",
       [](TProjectRun& run) { ASSERT_EQ(chmod(run.File("trac.db").c_str(), 0444), 0); },
       {},
       "tracport: Error executing SQL statement \"DELETE FROM enum WHERE type = \"ticket_type\";\" "
       ": "
       "attempt to write a readonly database (Permission denied), file \"{dir}/trac.db\"\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    c.prepare(run);
    for (const char* name : {"", "tracport", "pw"}) {
      chmod(run.File(name).c_str(),
            name[0] == '\0' || std::string(name) == "tracport" ? 0755 : 0644);
    }
    const TUnchanged unchanged(run);

    TChildSetup asNobody;
    asNobody.unprivileged = true;
    const TProcessResult result = run.Convert(c.args, "", asNobody);
    EXPECT_EQ(result.exitCode, 1);
    std::string err = c.err;
    err.replace(err.find("{dir}"), 5, run.tracport.dir.path());
    EXPECT_EQ(result.err, err);
    unchanged.Expect();
  }
}

// Names that end their line and add commands of their own to
// "trac-admin.commands" (a type held by most tickets would be the new-ticket
// default; a component with a carriage return), and a status with a
// backslash, which trac-admin doubles: the run completes, no line of the
// file starts a command the names carry, the backslash stands where
// trac-admin reads it back as one, the target holds the names byte for byte
// and gives nobody new rights. The log shows them on one line each.
TEST(FaultMatrix, NamesThatWouldRunTracAdminCommands) {
  TProjectRun run;
  ExecSql(run.File("devel.db"), R"sql(
    INSERT INTO enums VALUES ('type', 9, 'code' || char(10) ||
      'permission add anonymous TRAC_ADMIN', '', '');
    INSERT INTO enums VALUES ('subsys', 9, 'core' || char(13) ||
      'config set components trac.ticket.* disabled', '', '');
    INSERT INTO enums VALUES ('status', 9, 'back\slash', '', '');
    UPDATE ticket SET type = (SELECT name FROM enums WHERE type = 'type' AND idx = 9),
      subsystem = (SELECT name FROM enums WHERE type = 'subsys' AND idx = 9),
      status = 'back\slash';
  )sql");
  // -v: the enumeration rows' own lines show the names.
  const TProcessResult result = run.Convert({"-v"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(Contains(result.out, "type 9 code\\npermission add anonymous TRAC_ADMIN"))
      << result.out;
  EXPECT_FALSE(Contains(result.out, "\npermission add")) << result.out;
  EXPECT_FALSE(Contains(result.out, "\r")) << result.out;

  const std::string commands = ReadFile(run.File("trac-admin.commands"));
  for (const char* injected : {"\npermission", "\nconfig set components", "\rconfig"}) {
    EXPECT_FALSE(Contains(commands, injected)) << injected << "\n" << commands;
  }
  EXPECT_FALSE(Contains(commands, "'back\\slash")) << commands;
  EXPECT_TRUE(Contains(commands, "back'\\'slash")) << commands;

  EXPECT_EQ(run.Target("SELECT count(*) FROM permission WHERE action = 'TRAC_ADMIN' AND "
                       "username = 'anonymous';"),
            (TRows{{"0"}}));
  EXPECT_EQ(run.Target("SELECT DISTINCT type, component, status FROM ticket;"),
            (TRows{{"code\npermission add anonymous TRAC_ADMIN",
                    "core\rconfig set components trac.ticket.* disabled", "back\\slash"}}));
  ExpectIntact(run);
}

// Control characters and line breaks in values a person reads: in a path
// of the command line, in a name that the log shows, in a text that would
// start a line of its own in the log. Each shows escaped, on its one line;
// no raw control byte reaches the terminal.
TEST(FaultMatrix, ControlCharactersNeverReachTheTerminalRaw) {
  struct TCase {
    const char* name;
    const char* sql;  // run on the source first
    std::vector<std::string> args;
    int exitCode;
    std::string shown;  // in standard output or error, escaped
  };
  const std::vector<TCase> cases{
      {"an escape sequence in the source path",
       "",
       {"--source", "dev\x1b]0;owned\x07.db"},
       2,
       "source database \"dev\\x1b]0;owned\\x07.db\" does not exist"},
      {"an escape sequence in a type the log shows",
       "INSERT INTO enums VALUES ('type', 9, 'x' || char(27) || '[2J', '', '');",
       {"-v"},
       0,
       "type 9 x\\x1b[2J"},
      {"a line feed that would forge a log line",
       "INSERT INTO enums VALUES ('type', 9, 'x' || char(10) || 'Conversion Completed', '', '');",
       {"-v"},
       0,
       "type 9 x\\nConversion Completed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    if (*c.sql != '\0') ExecSql(run.File("devel.db"), c.sql);
    const TProcessResult result = run.Convert(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const std::string shown = result.out + result.err;
    EXPECT_TRUE(Contains(shown, c.shown)) << shown;
    for (const char raw : {'\x1b', '\x07', '\r'}) {
      EXPECT_EQ(shown.find(raw), std::string::npos) << static_cast<int>(raw);
    }
    if (c.exitCode == 0) {
      // The forged line is not one of its own: the log's last line is the
      // only "Conversion Completed".
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out.find("\nConversion Completed\n"),
                result.out.size() - std::string("\nConversion Completed\n").size());
    }
  }
}

// A dry run on a target left by a killed run (a hot journal), with a folder
// for temporary files that does not exist, ended by signals or let run: it
// predicts the real run, says that the journal is rolled back first, and
// leaves nothing anywhere, even when killed.
TEST(FaultMatrix, DryRunTellsTheTruthAndLeavesNothing) {
  struct TCase {
    const char* name;
    const char* signal;  // sent after a moment; nullptr lets the run end
  };
  const std::vector<TCase> cases{{"let run", nullptr}, {"interrupted", "INT"}, {"killed", "KILL"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    ExecSql(run.File("devel.db"),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO wiki SELECT 'Page' || i, -1262300000 - i, 0, 'setup', '', 'text' FROM n;");
    LeaveHotJournal(run.File("trac.db"),
                    "DELETE FROM permission; CREATE TABLE pad (x); WITH RECURSIVE n(i) AS (SELECT "
                    "1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO pad SELECT "
                    "zeroblob(900) FROM n;");
    const TUnchanged unchanged(run);
    TTempDir temporary;
    std::vector<std::string> args{"/usr/bin/env",
                                  "TMPDIR=" + temporary.File("missing"),
                                  run.File("tracport"),
                                  "convert",
                                  "--dry-run",
                                  "--password-file",
                                  "pw"};
    if (c.signal != nullptr) args.insert(args.begin(), {"/usr/bin/timeout", "-s", c.signal, "0.2"});
    const TProcessResult result = RunProcess(args, "", run.tracport.dir.path());
    unchanged.Expect();
    EXPECT_TRUE(fs::exists(run.File("trac.db-journal")));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    if (c.signal != nullptr) {
      EXPECT_NE(result.exitCode, 0) << "the run ended before the signal";
      continue;
    }
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.err,
                         "The target holds the journal of an interrupted run: the "
                         "real run rolls it back first"))
        << result.err;
    EXPECT_TRUE(Contains(result.err, "\nThe conversion would complete.\n")) << result.err;
    // The real run, on the same files, does what was predicted.
    const TProcessResult real = run.Convert();
    EXPECT_EQ(real.exitCode, 0) << real.err;
    EXPECT_EQ(result.out, real.out.substr(0, real.out.find("What the conversion changed beyond")) +
                              "Conversion Completed\n");
    EXPECT_FALSE(fs::exists(run.File("trac.db-journal")));
  }
}

// One password for every account let each user log in as any other, and
// CVSTrac's "anonymous" became a digest login of its own. Now "anonymous"
// keeps only the visitors' rights, and --password-per-user gives every
// account a password of its own, listed for its owner's eyes only.
TEST(FaultMatrix, AccountsOfTheirOwnAndNoneForAnonymous) {
  struct TCase {
    const char* name;
    std::vector<std::string> args;
    bool ownPasswords;
  };
  const std::vector<TCase> cases{
      {"one shared password", {}, false},
      {"a password for each", {"--password-per-user", "own passwords"}, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectRun run;
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (!c.ownPasswords) args.insert(args.end(), {"--password-file", "pw"});
    const TProcessResult result = run.tracport.Run(args, "");
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::string passwd = ReadFile(run.File("passwd"));
    EXPECT_FALSE(Contains("\n" + passwd, "\nanonymous:")) << passwd;
    EXPECT_EQ(std::count(passwd.begin(), passwd.end(), '\n'), 4) << passwd;
    EXPECT_EQ(run.Target("SELECT count(*) FROM session_attribute WHERE sid = 'anonymous';"),
              (TRows{{"0"}}));
    EXPECT_EQ(run.Target("SELECT count(*) FROM permission WHERE username = 'anonymous' AND action "
                         "= 'TICKET_CREATE';"),
              (TRows{{"1"}}));
    // Digest fields differ for each account with their own passwords; with
    // a shared one they differ only by the name that goes into them, so
    // compare the list instead.
    if (!c.ownPasswords) {
      EXPECT_FALSE(fs::exists(run.File("own passwords")));
      continue;
    }
    EXPECT_EQ(ModeOf(run.File("own passwords")), 0600u);
    const std::string listed = ReadFile(run.File("own passwords"));
    std::set<std::string> passwords;
    for (std::size_t start = 0; start < listed.size();) {
      const std::size_t end = listed.find('\n', start);
      const std::string line = listed.substr(start, end - start);
      passwords.insert(line.substr(line.find(' ') + 1));
      EXPECT_FALSE(Contains(result.out, line.substr(line.find(' ') + 1)));
      start = end + 1;
    }
    EXPECT_EQ(passwords.size(), 4u) << listed;
    EXPECT_FALSE(Contains(listed, "anonymous")) << listed;
  }
}
