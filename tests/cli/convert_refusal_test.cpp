/*
 * Runs the tracport command-line program in a scratch folder and checks how it refuses bad
 * convert, priorities and test invocations. A refusal must give exit code 2, print nothing on
 * standard output, print the exact error line, and leave the folder holding only what the test put
 * there, with the databases still empty. A table of cases drives one loop: each case gets a fresh
 * TTracportCopy, an optional "pw" file, empty database files and a directory named "folder" before
 * the run. Other tests check that a refused run leaves an existing target unchanged byte for byte,
 * and that a password accepted from a file or from standard input lets the run go on to the
 * databases. A final test closes the test process's own standard input and checks that the
 * password still reaches the program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/tracport_copy.h"
#include "tests/support/test_support.h"

namespace {

// What a run leaves in its folder (the current directory, beside the
// executable) when it opened no database and wrote no side file: only what
// was there, the databases still empty.
void ExpectNothingCreated(const TTracportCopy& tracport, const std::vector<std::string>& present) {
  // Gathers the name of every entry in the run's folder, then sorts it so that the comparison does
  // not depend on the order in which the directory lists them.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tracport.dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = present;
  // "pw" and "tracport" are added to what the case placed, and the sort and unique below drop a
  // name that the case had already listed itself.
  expected.insert(expected.end(), {"pw", "tracport"});
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // "pw" is removed from both lists, so cases with and without a password file are compared alike:
  // a case with no password file has no "pw" entry, yet expected held one after the insert above.
  std::erase_if(names, [](const std::string& name) { return name == "pw"; });
  std::erase_if(expected, [](const std::string& name) { return name == "pw"; });
  EXPECT_EQ(names, expected);
  // Every file the case created empty must still be empty afterwards; the name is streamed into
  // the message to show which file failed.
  for (const std::string& name : present) EXPECT_EQ(ReadFile(tracport.File(name)), "") << name;
}

// The default set of database files, each written empty before a run so that any write to them
// would show.
const std::vector<std::string> kBothDatabases{"devel.db", "trac.db"};

}  // namespace

// Each refusal comes before any database is opened, and nothing is created.
TEST(ConvertRefusal, NothingIsOpenedOrCreated) {
  struct TCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> passwordFile;  // written to "pw" when set
    std::string input;
    std::string err;
    std::vector<std::string> present = kBothDatabases;  // made empty before the run
  };
  // Each case pairs arguments, an optional password file and standard input with the exact error
  // text; "{dir}" in that text stands for the run's folder and is filled in after the run.
  const std::vector<TCase> cases{
      {"no password on standard input", {"convert"}, std::nullopt, "", kNoPasswordLine},
      {"an empty first line on standard input",
       {"convert"},
       std::nullopt,
       "\nsecond line\n",
       kNoPasswordLine},
      {"an empty line with CRLF on standard input",
       {"convert"},
       std::nullopt,
       "\r\n",
       kNoPasswordLine},
      {"an empty password file", {"convert", "--password-file", "pw"}, "", "", kNoPasswordLine},
      {"a password file with an empty CRLF line",
       {"convert", "--password-file=pw"},
       "\r\nsecret\r\n",
       "",
       kNoPasswordLine},
      {"a missing password file",
       {"convert", "--password-file", "absent"},
       std::nullopt,
       "secret\n",
       "tracport: cannot read the password file \"absent\": No such file or directory.\n"},
      {"an unknown legacy encoding",
       {"convert", "--password-file", "pw", "--legacy-encoding", "NO-SUCH-CHARSET"},
       "secret\n",
       "",
       "tracport: Unknown legacy encoding \"NO-SUCH-CHARSET\": the system's iconv does not "
       "support it.\n"},
      // Each byte that is not UTF-8 is read on its own: an encoding whose
      // bytes start longer sequences would turn every character into others.
      {"a multi-byte legacy encoding",
       {"convert", "--password-file", "pw", "--legacy-encoding", "EUC-JP"},
       "secret\n",
       "",
       "tracport: Legacy encoding \"EUC-JP\" has characters of several bytes: choose a "
       "single-byte encoding.\n"},
      {"UTF-16 as the legacy encoding",
       {"convert", "--password-file", "pw", "--legacy-encoding=UTF-16"},
       "secret\n",
       "",
       "tracport: Legacy encoding \"UTF-16\" has characters of several bytes: choose a "
       "single-byte encoding.\n"},
      // Checked before the password is asked for.
      {"an unknown legacy encoding and no password",
       {"convert", "--legacy-encoding=LATIN-99"},
       std::nullopt,
       "",
       "tracport: Unknown legacy encoding \"LATIN-99\": the system's iconv does not support "
       "it.\n"},
      {"a missing explicit source",
       {"convert", "--password-file", "pw", "--source", "old.db"},
       "secret",
       "",
       "tracport: source database \"old.db\" does not exist; nothing was opened.\n"},
      {"a missing explicit target",
       {"convert", "--target", "new.db"},
       std::nullopt,
       "secret\n",
       "tracport: target database \"new.db\" does not exist; nothing was opened.\n"},
      {"both ways of giving passwords",
       {"convert", "--password-file", "pw", "--password-per-user", "mine"},
       "secret\n",
       "",
       "tracport: --password-file gives every account the same password, --password-per-user "
       "each its own: give one.\n"},
      {"the accounts' own passwords into a side file",
       {"convert", "--password-per-user", "passwd"},
       std::nullopt,
       "",
       "tracport: --password-per-user names \"passwd\", which the conversion reads or writes "
       "otherwise: name another file.\n"},
      {"a missing explicit source for priorities",
       {"priorities", "--source", "old.db"},
       std::nullopt,
       "",
       "tracport: source database \"old.db\" does not exist; nothing was opened.\n"},
      {"a missing explicit target for test",
       {"test", "--target=new.db"},
       std::nullopt,
       "",
       "tracport: target database \"new.db\" does not exist; nothing was opened.\n"},
      {"a target that is a folder",
       {"convert", "--target=folder"},
       std::nullopt,
       "secret\n",
       "tracport: target database \"folder\" is a folder, not a database; nothing was "
       "opened.\n"},
      {"a log file that is the target",
       {"convert", "--password-file", "pw", "--log", "trac.db"},
       "secret\n",
       "",
       "tracport: the log file \"trac.db\" is the database \"{dir}/trac.db\"; nothing was "
       "opened.\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTracportCopy tracport;
    if (c.passwordFile) WriteFile(tracport.File("pw"), *c.passwordFile);
    for (const std::string& name : c.present) WriteFile(tracport.File(name), "");
    // Every case gets this directory so that the folder-as-target case has one to name; it is then
    // added to the entries expected afterwards.
    std::filesystem::create_directory(tracport.File("folder"));
    const TProcessResult result = tracport.Run(c.args, c.input);
    // Exit code 2 marks a refusal, as against the 1 of a run that failed after opening a database
    // in ConvertPassword below.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    std::string err = c.err;
    // Only the first "{dir}" is replaced, and 5 is its length: for example "\"{dir}/trac.db\""
    // becomes the copy's folder path followed by /trac.db.
    if (const std::size_t at = err.find("{dir}"); at != std::string::npos) {
      err.replace(at, 5, tracport.dir.path());
    }
    EXPECT_EQ(result.err, err);
    std::vector<std::string> present = c.present;
    present.push_back("folder");
    ExpectNothingCreated(tracport, present);
  }
}

// An existing target stays exactly as it was when the run is refused.
TEST(ConvertRefusal, ExistingTargetIsLeftAlone) {
  TTracportCopy tracport;
  // A real Trac 0.11 database serves as the target, so its bytes can be compared after each
  // refused run.
  BuildTracFixture(tracport.File("trac.db"), "0.11");
  const std::string before = ReadFile(tracport.File("trac.db"));
  // The first run names a source that does not exist; the second names none. Neither run gives a
  // password on standard input.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"convert", "--source", "missing.db", "--target", "trac.db"},
           {"convert", "--target", "trac.db"}}) {
    const TProcessResult result = tracport.Run(args, "");
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(ReadFile(tracport.File("trac.db")), before);
    // A refusal must not create the missing source file, nor a devel.db when no source was named.
    EXPECT_FALSE(tracport.Has("missing.db"));
    EXPECT_FALSE(tracport.Has("devel.db"));
  }
}

// An accepted password lets the run go on to open the databases; a source
// that is no database then stops it with exit 1 and the layer's message,
// ended by a period as in the window.
TEST(ConvertPassword, AcceptedFromFileOrStandardInput) {
  struct TCase {
    const char* name;
    std::string passwordFile;  // used with --password-file when not empty
    std::string input;
  };
  // LF, CRLF and no line end are each taken as ending the password, and a password file is used
  // even when standard input holds only an empty line.
  const std::vector<TCase> cases{
      {"file with LF", "secret\n", ""},
      {"file with CRLF", "secret\r\n", ""},
      {"file without a line end", "secret", ""},
      {"file wins over standard input", "secret\n", "\n"},
      {"standard input with LF", "", "secret\nmore\n"},
      {"standard input with CRLF", "", "secret\r\n"},
      {"standard input without a line end", "", "secret"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    // Plain text that is no database, so the run fails once it opens the source, with exit 1,
    // before it converts anything.
    WriteFile(dir.File("devel.db"), "this is no database, just text of some length\n");
    BuildTracFixture(dir.File("trac.db"), "0.11");
    std::vector<std::string> args{"convert", "--source", dir.File("devel.db"), "--target",
                                  dir.File("trac.db")};
    if (!c.passwordFile.empty()) {
      WriteFile(dir.File("pw"), c.passwordFile);
      args.insert(args.end(), {"--password-file", dir.File("pw")});
    }
    // The paths are absolute and the run's folder is the temporary one, so the error names the
    // full path of the source.
    const TProcessResult result = RunTracport(args, c.input, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // This message comes from the database layer, so seeing exit 1 with it shows the password
    // passed every check that would have given exit 2.
    EXPECT_EQ(result.err,
              "tracport: Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : file is not a "
              "database, file \"" +
                  dir.File("devel.db") + "\"\n");
  }
}

// CI runs the tests without standard input of their own: the password the
// test hands over must still be what the program reads.
TEST(ConvertPassword, ReachesTheProgramWhenTheTestsHaveNoStandardInput) {
  TTempDir dir;
  WriteFile(dir.File("devel.db"), "this is no database, just text of some length\n");
  BuildTracFixture(dir.File("trac.db"), "0.11");
  // Keeps a duplicate of the test process's standard input so that it can be put back after the
  // run; the ASSERT below stops the test before anything is closed.
  const int savedInput = dup(STDIN_FILENO);
  ASSERT_GE(savedInput, 0);
  // With descriptor 0 closed, the run starts the way it does when the tests have no standard
  // input, yet "secret\n" must still reach the program.
  close(STDIN_FILENO);
  const TProcessResult result =
      RunTracport({"convert", "--source", dir.File("devel.db"), "--target", dir.File("trac.db")},
                  "secret\n", dir.path());
  // Standard input is restored before the expectations, so that later tests in this process get it
  // back even when this one fails.
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err,
            "tracport: Error executing SQL \"PRAGMA SYNCHRONOUS=NORMAL;\" : file is not a "
            "database, file \"" +
                dir.File("devel.db") + "\"\n");
}
