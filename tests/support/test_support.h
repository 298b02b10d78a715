#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/log.h"

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes, also when a test fails.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Path of a file under ../shared/fixtures (the databases made by the real
// programs), e.g. SharedFixture("cvstrac/sample.db"). That folder lies
// beside the repository, not in it: a test that compares against those
// databases starts with SKIP_WITHOUT_SHARED_FIXTURES(), so that a clone
// without the folder reports it as skipped.
std::string SharedFixture(const std::string& relative);
bool HaveSharedFixtures();
#define SKIP_WITHOUT_SHARED_FIXTURES()                                              \
  do {                                                                              \
    if (!HaveSharedFixtures()) {                                                    \
      GTEST_SKIP() << "no databases of the real programs in " << SharedFixture(""); \
    }                                                                               \
  } while (false)

// The folder of a real Trac 1.6 installation (bin/trac-admin, bin/python3,
// bin/tracd): $TRACPORT_TRAC, else /opt/trac-1.6; empty when neither holds
// bin/trac-admin. Tests that prove a result in Trac itself start with
// SKIP_WITHOUT_REAL_TRAC().
std::string RealTrac();
#define SKIP_WITHOUT_REAL_TRAC()                                                            \
  do {                                                                                      \
    if (RealTrac().empty()) {                                                               \
      GTEST_SKIP() << "no real Trac 1.6: set TRACPORT_TRAC to its folder or install it in " \
                      "/opt/trac-1.6";                                                      \
    }                                                                                       \
  } while (false)

// Path of a file under tests/fixtures.
std::string TestFixture(const std::string& relative);
// Builds the database at `databasePath` from the SQL of tests/fixtures/NAME,
// such as our own CVSTrac project "cvstrac-project.sql".
void BuildFixture(const std::string& databasePath, const std::string& sqlFixture);

// A Trac database of one line as a new environment holds it: the line's
// schema (tests/fixtures/trac-LINE-schema.sql), then its rows
// (trac-LINE-rows.sql). The lines: "0.11" (old, seconds, wiki.ipnr) and
// "1.6" (current, microseconds).
void BuildTracFixture(const std::string& databasePath, const std::string& line);

// Whether `part` occurs in `text`.
bool Contains(const std::string& text, const std::string& part);
// The lines of a program's output, which ends each with a line feed (the
// last one may lack it).
std::vector<std::string> Lines(const std::string& text);
// The permission bits of a file (st_mode & 07777), or ~0u when it cannot be
// looked at.
unsigned ModeOf(const std::string& path);

// Copies `from` to `to` and makes the copy writable.
void CopyFile(const std::string& from, const std::string& to);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Runs SQL (several statements) on a database file, creating it if needed.
void ExecSql(const std::string& databasePath, const std::string& sql);

// Leaves the database as a writer killed inside a transaction leaves it: a
// hot rollback journal beside it and pages of the unfinished transaction
// already in the file. `sql` is what the transaction ran; it must change
// more pages than a small cache holds. Throws when no hot journal results.
void LeaveHotJournal(const std::string& databasePath, const std::string& sql);
// All rows of a query, each value as SQLite's text of it ("NULL" for NULL).
std::vector<std::vector<std::string>> QueryRows(const std::string& databasePath,
                                                const std::string& sql);

// The message of the exception of type E that `action` throws, or "" when
// it throws none. Any other exception goes on to the test.
template <typename E, typename Action>
std::string FailureOf(Action&& action) {
  try {
    action();
  } catch (const E& error) {
    return error.what();
  }
  return "";
}

// A copy of the exception of type E that `action` throws, or nothing; E is
// the type thrown (a copy of a base would lose the rest).
template <typename E, typename Action>
std::optional<E> ExceptionOf(Action&& action) {
  try {
    action();
  } catch (const E& error) {
    return error;
  }
  return std::nullopt;
}

// A log that keeps its lines for the test to look at.
class TRecordingLog : public TLog {
 public:
  void Append(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Runs a program and waits for it. `input` is written to its standard input
// (then closed); `workingDir` empty keeps the test's own.
struct TProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// What the child does to itself before it runs the program.
struct TChildSetup {
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, when not negative
  std::string standardInput;     // a file read as standard input instead of `input`
  std::string standardOutput;    // a file written as standard output instead of `out`
  bool unprivileged = false;     // when root, runs as nobody: root ignores file rights
  int timeoutSeconds = 0;        // when above 0, a child still running then is killed
};
TProcessResult RunProcess(const std::vector<std::string>& args, const std::string& input = "",
                          const std::string& workingDir = "", const TChildSetup& setup = {});
// What "tracport convert" says when it is given no initial password.
inline const char* const kNoPasswordLine =
    "tracport: no initial password for the converted accounts: give it with --password-file "
    "FILE, at the prompt or on standard input; nothing was changed.\n";
// RunProcess on the built tracport executable with these arguments.
TProcessResult RunTracport(const std::vector<std::string>& args, const std::string& input = "",
                           const std::string& workingDir = "");
