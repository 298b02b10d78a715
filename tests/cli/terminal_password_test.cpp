#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// tracport (or another program) on a pseudo-terminal: its standard input,
// output and error are the terminal, as when an administrator runs it by hand.
class TTerminalRun {
 public:
  explicit TTerminalRun(const std::vector<std::string>& args, const std::string& workingDir,
                        const char* program = TRACPORT_EXE) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(workingDir.c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~TTerminalRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  TTerminalRun(const TTerminalRun&) = delete;
  TTerminalRun& operator=(const TTerminalRun&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads until the screen shows `text` after what was already seen, or ten
  // seconds have passed.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.find(text, seen_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }

  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      ADD_FAILURE() << "cannot type on the terminal";
    }
  }

  // Reads what is left and returns the exit status. A program that is still
  // running ten seconds after its output stopped (waiting for an entry that
  // never comes) is killed, so the test fails instead of hanging.
  int Finish() {
    while (ReadSome()) {
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      usleep(10000);
    }
    if (ended == 0) {
      ADD_FAILURE() << "tracport did not end; the screen shows:\n" << screen_;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& screen() const { return screen_; }

  // Whether the terminal echoes what is typed.
  bool Echoes() const {
    termios settings{};
    return tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }

 private:
  bool ReadSome() {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) return false;
    char buffer[512];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the program closed the terminal
    screen_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string screen_;
  std::size_t seen_ = 0;
};

const char* const kAsk = "Initial password of the converted accounts: ";
const char* const kRepeat = "Repeat the initial password: ";

// A source that is no database: once the password is taken the run stops at
// opening it, which shows the password was accepted.
std::vector<std::string> ConvertArgs(const TTempDir& dir) {
  WriteFile(dir.File("devel.db"), "this is no database, just text of some length\n");
  BuildTracFixture(dir.File("trac.db"), "0.11");
  return {"convert", "--source", dir.File("devel.db"), "--target", dir.File("trac.db")};
}

}  // namespace

TEST(TerminalPassword, AskedTwiceWithoutEchoAgainAfterAMismatch) {
  TTempDir dir;
  TTerminalRun run(ConvertArgs(dir), dir.path());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitFor(kAsk)) << run.screen();
  run.Type("Geheim1\n");
  ASSERT_TRUE(run.WaitFor(kRepeat)) << run.screen();
  run.Type("Geheim2\n");
  ASSERT_TRUE(run.WaitFor("The two entries differ; please enter it again.")) << run.screen();
  ASSERT_TRUE(run.WaitFor(kAsk)) << run.screen();
  run.Type("Geheim1\n");
  ASSERT_TRUE(run.WaitFor(kRepeat)) << run.screen();
  run.Type("Geheim1\n");
  EXPECT_EQ(run.Finish(), 1);
  EXPECT_NE(run.screen().find("file is not a database, file \""), std::string::npos)
      << run.screen();
  EXPECT_EQ(run.screen().find("Geheim"), std::string::npos) << "the password was echoed";
}

TEST(TerminalPassword, RefusedAfterThreeMismatchesOrAnEmptyEntry) {
  {
    TTempDir dir;
    TTerminalRun run(ConvertArgs(dir), dir.path());
    ASSERT_TRUE(run.started());
    for (int attempt = 0; attempt < 3; ++attempt) {
      ASSERT_TRUE(run.WaitFor(kAsk)) << run.screen();
      run.Type("one\n");
      ASSERT_TRUE(run.WaitFor(kRepeat)) << run.screen();
      run.Type("two\n");
    }
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_NE(run.screen().find("the password entries differed three times"), std::string::npos)
        << run.screen();
  }
  {
    TTempDir dir;
    TTerminalRun run(ConvertArgs(dir), dir.path());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitFor(kAsk)) << run.screen();
    run.Type("\n");
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_NE(run.screen().find("no initial password"), std::string::npos) << run.screen();
  }
}

// Interrupted at the prompt, the program ends by the signal and leaves the
// terminal echoing again.
TEST(TerminalPassword, InterruptAtThePromptRestoresTheEcho) {
  TTempDir dir;
  TTerminalRun run(ConvertArgs(dir), dir.path());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitFor(kAsk)) << run.screen();
  EXPECT_FALSE(run.Echoes());
  run.Type("\x03");
  EXPECT_EQ(run.Finish(), 128 + SIGINT);
  EXPECT_TRUE(run.Echoes());
}

// Stopped with Ctrl-Z at the prompt and brought back with fg from a shell
// with job control: the shell gets its terminal with echo, and the entry
// after fg is still not echoed.
TEST(TerminalPassword, StoppedAndContinuedAtThePromptStillDoesNotEcho) {
  TTempDir dir;
  std::string command;
  for (const std::string& arg : ConvertArgs(dir)) command += " '" + arg + "'";
  TTerminalRun shell({"-i"}, dir.path(), "/bin/sh");
  ASSERT_TRUE(shell.started());
  shell.Type(std::string("'") + TRACPORT_EXE + "'" + command + "\n");
  ASSERT_TRUE(shell.WaitFor(kAsk)) << shell.screen();
  shell.Type("\x1a");
  ASSERT_TRUE(shell.WaitFor("Stopped")) << shell.screen();
  EXPECT_TRUE(shell.Echoes());
  shell.Type("fg\n");
  // Echo goes off again once tracport runs on; type only then, as a person
  // does who sees the program back.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shell.Echoes() && std::chrono::steady_clock::now() < deadline) usleep(10000);
  ASSERT_FALSE(shell.Echoes()) << shell.screen();
  shell.Type("Geheim1\n");
  ASSERT_TRUE(shell.WaitFor(kRepeat)) << shell.screen();
  shell.Type("Geheim1\n");
  ASSERT_TRUE(shell.WaitFor("file is not a database, file \"")) << shell.screen();
  shell.Type("exit 0\n");
  EXPECT_EQ(shell.Finish(), 0);
  EXPECT_EQ(shell.screen().find("Geheim"), std::string::npos) << shell.screen();
}

// Bytes from the data or the command line reach a terminal escaped, so they
// cannot retitle it or move its cursor; a pipe or file gets them escaped
// alike, so that a line break in the data cannot forge a line of the log.
TEST(TerminalOutput, ControlBytesAreShownEscaped) {
  TTempDir dir;
  BuildFixture(dir.File("devel.db"), "cvstrac-project.sql");
  BuildTracFixture(dir.File("trac.db"), "0.11");
  ExecSql(dir.File("devel.db"),
          "INSERT INTO tktchng VALUES (1, 'x' || char(27) || ']0;owned' || char(7), 1200000000, "
          "'status', 'new', 'open');");
  WriteFile(dir.File("pw"), "secret\n");
  // -v: the change's own line carries the bytes.
  const std::vector<std::string> args{"convert",         "-v",
                                      "--source",        dir.File("devel.db"),
                                      "--target",        dir.File("trac.db"),
                                      "--password-file", dir.File("pw")};
  const std::string raw = "x\x1b]0;owned\x07";
  const std::string escaped = "x\\x1b]0;owned\\x07";
  {
    TTerminalRun run(args, dir.path());
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Finish(), 0) << run.screen();
    EXPECT_NE(run.screen().find(escaped), std::string::npos) << run.screen();
    EXPECT_EQ(run.screen().find(raw), std::string::npos);
  }
  const TProcessResult piped = RunTracport(args, "", dir.path());
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_NE(piped.out.find(escaped), std::string::npos);
  EXPECT_EQ(piped.out.find(raw), std::string::npos);

  TTerminalRun refused({"convert", "--source", "a\x1b[2Jb"}, dir.path());
  ASSERT_TRUE(refused.started());
  EXPECT_EQ(refused.Finish(), 2);
  EXPECT_NE(refused.screen().find("\"a\\x1b[2Jb\" does not exist"), std::string::npos)
      << refused.screen();
}

// On a terminal each step with rows draws a progress line, redrawn in place
// and erased before the next line of the log; quiet draws none. (Into a
// pipe nothing is drawn: see ConvertLog.)
TEST(TerminalOutput, ProgressLineOnlyOnATerminal) {
  TTempDir dir;
  BuildFixture(dir.File("devel.db"), "cvstrac-project.sql");
  BuildTracFixture(dir.File("trac.db"), "1.6");
  WriteFile(dir.File("pw"), "secret\n");
  const std::vector<std::string> args{"convert", "--password-file", dir.File("pw")};
  {
    TTerminalRun run(args, dir.path());
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Finish(), 0) << run.screen();
    const std::string& screen = run.screen();
    EXPECT_TRUE(Contains(screen, "\r\x1b[KTickets: 5 of 5")) << screen;
    EXPECT_TRUE(Contains(screen, "\r\x1b[KTickets: 5 read, 5 written")) << screen;
    EXPECT_TRUE(screen.ends_with("Conversion Completed\r\n")) << screen;
  }
  {
    TTerminalRun quiet({"convert", "-q", "--password-file", dir.File("pw")}, dir.path());
    ASSERT_TRUE(quiet.started());
    EXPECT_EQ(quiet.Finish(), 0) << quiet.screen();
    EXPECT_EQ(quiet.screen(), "Conversion Completed\r\n");
  }
}
