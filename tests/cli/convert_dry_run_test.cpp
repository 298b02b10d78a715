// "tracport convert --dry-run": the whole run with its real log, into a copy
// of the target in memory, with the side files kept in memory, so that
// nothing an administrator has changes; its exit status and closing report
// tell what the real run would do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a folder holds, down to the times: every entry's bytes and
// modification time, and the folder's own modification time (which changes
// when an entry is created, renamed or removed, even for a moment).
struct TFolderState {
  std::map<std::string, std::string> bytes;
  std::map<std::string, long long> times;

  bool operator==(const TFolderState&) const = default;
};

long long ModificationTime(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return -1;
  return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
}

TFolderState StateOf(const std::string& folder) {
  TFolderState state;
  state.times["."] = ModificationTime(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    state.bytes[name] = ReadFile(entry.path().string());
    state.times[name] = ModificationTime(entry.path().string());
  }
  return state;
}

// A project in a folder that is also the run's current directory: devel.db,
// trac.db and the password file, as an administrator would lay them out.
class TProject {
 public:
  TProject(const std::string& sourceFixture, const std::string& targetFixture) {
    CopyFile(sourceFixture, dir_.File("devel.db"));
    CopyFile(targetFixture, dir_.File("trac.db"));
    WriteFile(dir_.File("password.txt"), "s3cret\n");
  }

  // Runs "tracport convert" here, with $TMPDIR pointing into `temporary`.
  TProcessResult Convert(const std::vector<std::string>& extra, const TTempDir& temporary) const {
    std::vector<std::string> args{
        "/usr/bin/env", "TMPDIR=" + temporary.path(), TRACPORT_EXE, "convert",
        "--source",     dir_.File("devel.db"),        "--target",   dir_.File("trac.db")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(args, "", dir_.path());
  }

  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TTempDir dir_;
};

struct TRuns {
  TProcessResult dry;
  TProcessResult real;
};

// A dry run, checked to have left its folder and $TMPDIR as they were, and
// then the real run on an identical copy.
TRuns DryThenReal(const TProject& dryProject, const TProject& realProject,
                  const std::vector<std::string>& extra) {
  TTempDir temporary;
  const TFolderState before = StateOf(dryProject.path());
  std::vector<std::string> dryArgs = extra;
  dryArgs.push_back("--dry-run");
  TRuns runs{dryProject.Convert(dryArgs, temporary), {}};
  EXPECT_EQ(StateOf(dryProject.path()), before) << "the dry run changed its folder";
  EXPECT_TRUE(fs::is_empty(temporary.path())) << "the temporary folder was left behind";
  runs.real = realProject.Convert(extra, temporary);
  return runs;
}

const char* const kSample = "cvstrac/sample.db";

// Our own project and Trac databases, built once from the repository's SQL.
TTempDir& BuiltFixtures() {
  static TTempDir built;
  return built;
}
std::string OwnProject() {
  const std::string path = BuiltFixtures().File("cvstrac-project.db");
  if (!fs::exists(path)) BuildFixture(path, "cvstrac-project.sql");
  return path;
}
std::string OwnTrac(const std::string& line) {
  const std::string path = BuiltFixtures().File("trac-" + line + ".db");
  if (!fs::exists(path)) BuildTracFixture(path, line);
  return path;
}

}  // namespace

// A whole run of our own project and, where they are at hand, of the real
// programs' sample (whose custom field labels Trac cannot take as names).
TEST(ConvertDryRun, SampleRunLeavesEverythingAndLogsAsTheRealRun) {
  struct TCase {
    std::string source, target;
    bool realSample;
  };
  std::vector<TCase> cases{{OwnProject(), OwnTrac("0.11"), false},
                           {OwnProject(), OwnTrac("1.6"), false}};
  if (HaveSharedFixtures()) {
    for (const char* target : {"trac/trac-0.11-init.db", "trac/trac-1.6-init.db"}) {
      cases.push_back({SharedFixture(kSample), SharedFixture(target), true});
    }
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    const TProject dry(c.source, c.target);
    const TProject real(c.source, c.target);
    const TRuns runs = DryThenReal(dry, real, {"--password-file", dry.File("password.txt")});

    ASSERT_EQ(runs.real.exitCode, 0) << runs.real.err;
    EXPECT_EQ(runs.dry.exitCode, 0) << runs.dry.err;
    // The real run's log closes with the report that the dry run prints apart.
    const std::size_t report = runs.real.out.find("What the conversion changed beyond");
    ASSERT_NE(report, std::string::npos);
    EXPECT_EQ(runs.dry.out, runs.real.out.substr(0, report) + "Conversion Completed\n");
    EXPECT_TRUE(EndsWith(runs.dry.out, "\nConversion Completed\n"));
    // The real run did change its folder: what the dry run kept from happening.
    EXPECT_TRUE(fs::exists(real.File("passwd")));
    EXPECT_TRUE(fs::exists(real.File("Trac.ini.custom")));
    EXPECT_NE(ReadFile(real.File("trac.db")), ReadFile(dry.File("trac.db")));

    EXPECT_EQ(runs.real.err, "");
    EXPECT_TRUE(!c.realSample || Contains(runs.dry.err, "  custom fields renamed: 0\n"))
        << runs.dry.err;
    EXPECT_TRUE(EndsWith(runs.dry.err, "\nThe conversion would complete.\n")) << runs.dry.err;
  }
}

// Without --password-file a dry run asks for nothing and reads nothing; a
// named file it cannot read is refused as in the real run.
TEST(ConvertDryRun, NeedsNoPasswordButRefusesAnUnreadablePasswordFile) {
  const TProject project(OwnProject(), OwnTrac("0.11"));
  TTempDir temporary;
  const TFolderState before = StateOf(project.path());

  const TProcessResult withoutPassword = project.Convert({"--dry-run"}, temporary);
  EXPECT_EQ(withoutPassword.exitCode, 0) << withoutPassword.err;
  EXPECT_TRUE(EndsWith(withoutPassword.out, "\nConversion Completed\n"));

  const std::vector<std::string> missingFile{"--password-file", project.File("nowhere")};
  std::vector<std::string> dryMissingFile = missingFile;
  dryMissingFile.push_back("--dry-run");
  const TProcessResult dry = project.Convert(dryMissingFile, temporary);
  EXPECT_EQ(dry.exitCode, 2);
  EXPECT_EQ(dry.out, "");
  EXPECT_EQ(StateOf(project.path()), before);
  const TProcessResult real = project.Convert(missingFile, temporary);
  EXPECT_EQ(real.exitCode, 2);
  EXPECT_EQ(dry.err, real.err);
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// A target the real run would stop in: the dry run stops at the same place,
// with the same log and message, exits 1, says where, and changes nothing.
TEST(ConvertDryRun, RunThatWouldStopExitsOneWithTheSameMessage) {
  const TProject dry(OwnProject(), OwnTrac("0.11"));
  const TProject real(OwnProject(), OwnTrac("0.11"));
  for (const TProject* project : {&dry, &real}) {
    ExecSql(project->File("trac.db"), "DROP TABLE milestone;");
  }
  const TRuns runs = DryThenReal(dry, real, {"--password-file", dry.File("password.txt")});

  ASSERT_EQ(runs.real.exitCode, 1);
  EXPECT_EQ(runs.dry.exitCode, 1);
  EXPECT_EQ(runs.dry.out, runs.real.out);
  ASSERT_FALSE(runs.real.err.empty());
  // The message first, as the real run gives it, then the report.
  EXPECT_EQ(runs.dry.err.substr(0, runs.real.err.size()), runs.real.err);
  EXPECT_TRUE(Contains(runs.dry.err, "\nThe conversion would stop after the log line \""))
      << runs.dry.err;
}

// The default paths are those of the current directory. A missing one is
// refused by the dry run as by the real run, and neither creates it.
TEST(ConvertDryRun, MissingDefaultFilesAreRefusedAsInTheRealRunAndNotCreated) {
  TTempDir here;
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "convert");
    return RunTracport(args, "s3cret\n", here.path());
  };
  const TProcessResult noSource = run({"--dry-run"});
  EXPECT_EQ(noSource.exitCode, 2);
  EXPECT_EQ(noSource.err, "tracport: source database \"" + here.File("devel.db") +
                              "\" does not exist; nothing was opened.\n");

  CopyFile(OwnProject(), here.File("devel.db"));
  const TProcessResult dry = run({"--dry-run"});
  const TProcessResult real = run({});
  for (const TProcessResult* result : {&dry, &real}) {
    EXPECT_EQ(result->exitCode, 2);
    EXPECT_EQ(result->out, "");
    EXPECT_EQ(result->err, "tracport: target database \"" + here.File("trac.db") +
                               "\" does not exist; nothing was opened.\n");
  }
  EXPECT_FALSE(fs::exists(here.File("trac.db")));
}

// A target left by a run that was killed inside a transaction: its hot
// journal makes a writer roll the transaction back first. The dry run does
// so in its copy and says so, predicts what the real run does, and leaves
// the target and its journal as they were (DryThenReal checks the folder).
TEST(ConvertDryRun, TargetWithAHotJournalIsPredictedAsTheRealRunFindsIt) {
  const TProject dry(OwnProject(), OwnTrac("1.6"));
  const TProject real(OwnProject(), OwnTrac("1.6"));
  for (const TProject* project : {&dry, &real}) {
    LeaveHotJournal(project->File("trac.db"),
                    "DROP TABLE milestone; CREATE TABLE pad (x); WITH RECURSIVE n(i) AS (SELECT 1 "
                    "UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO pad SELECT "
                    "zeroblob(900) FROM n;");
  }
  const TRuns runs = DryThenReal(dry, real, {"--password-file", dry.File("password.txt")});

  ASSERT_EQ(runs.real.exitCode, 0) << runs.real.err;
  EXPECT_EQ(runs.dry.exitCode, 0) << runs.dry.err;
  const std::size_t report = runs.real.out.find("What the conversion changed beyond");
  ASSERT_NE(report, std::string::npos);
  EXPECT_EQ(runs.dry.out, runs.real.out.substr(0, report) + "Conversion Completed\n");
  EXPECT_TRUE(Contains(runs.dry.err,
                       "\nThe target holds the journal of an interrupted run: the real run rolls "
                       "it back first, as the dry run did in its copy.\n"))
      << runs.dry.err;
  EXPECT_TRUE(EndsWith(runs.dry.err, "\nThe conversion would complete.\n")) << runs.dry.err;
  EXPECT_TRUE(fs::exists(dry.File("trac.db-journal")));
  EXPECT_FALSE(fs::exists(real.File("trac.db-journal")));
}

// The dry run needs no folder for temporary files: one that does not exist
// or is a file changes nothing of its prediction.
TEST(ConvertDryRun, UnusableTemporaryFolderChangesNothingOfThePrediction) {
  const TProject project(OwnProject(), OwnTrac("0.11"));
  TTempDir temporary;
  WriteFile(temporary.File("a file"), "");
  for (const std::string& folder : {temporary.File("missing"), temporary.File("a file")}) {
    SCOPED_TRACE(folder);
    const TProcessResult result =
        RunProcess({"/usr/bin/env", "TMPDIR=" + folder, TRACPORT_EXE, "convert", "--dry-run",
                    "--source", project.File("devel.db"), "--target", project.File("trac.db")},
                   "", project.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(EndsWith(result.err, "\nThe conversion would complete.\n")) << result.err;
  }
}

// A dry run ended by a signal at any moment, even one that cannot be caught,
// leaves nothing behind: its side files never reach the disk.
TEST(ConvertDryRun, SignalledDryRunLeavesNothingBehind) {
  const TProject project(OwnProject(), OwnTrac("1.6"));
  // Enough wiki pages to keep the run going well past the last signal, in a
  // fast build on a fast machine too (100,000 took a third of a second in a
  // release build); the signal ends each run, so the size costs only the
  // time to make the rows and to compare the folder.
  ExecSql(project.File("devel.db"),
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
          "INSERT INTO wiki SELECT 'Page' || i, -1262300000 - i, 0, 'setup', '10.1.0.1', "
          "'text ' || i FROM n;");
  const TFolderState before = StateOf(project.path());
  for (const char* signal : {"INT", "TERM", "HUP", "KILL"}) {
    for (const char* after : {"0.05", "0.3"}) {
      SCOPED_TRACE(std::string(signal) + " after " + after + " s");
      TTempDir temporary;
      const TProcessResult result = RunProcess(
          {"/usr/bin/timeout", "-s", signal, after, "/usr/bin/env", "TMPDIR=" + temporary.path(),
           TRACPORT_EXE, "convert", "--dry-run", "--source", project.File("devel.db"), "--target",
           project.File("trac.db"), "--password-file", project.File("password.txt")},
          "", project.path());
      EXPECT_NE(result.exitCode, 0) << "the run ended before the signal; make it longer";
      EXPECT_TRUE(fs::is_empty(temporary.path()));
      EXPECT_EQ(StateOf(project.path()), before);
    }
  }
}
