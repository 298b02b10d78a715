#include "app/console/signals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "convert/side_file.h"
#include "tests/support/test_support.h"

// A terminating signal while a side file is open: the program's handler puts
// the complete lines in the name's place, as a failure would, leaves no
// temporary file and ends the program by the same signal.
TEST(Signals, TerminatingSignalKeepsTheCompleteLinesOfASideFile) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signalNumber);
    TTempDir dir;
    const std::string path = dir.File("passwd");
    WriteFile(path, "old\n");
    const pid_t pid = fork();
    if (pid == 0) {
      // As the program starts: with the signal's default action.
      signal(signalNumber, SIG_DFL);
      InstallSignalHandlers();
      TSideFile file(path, 0600);
      file.WriteLine("alice:trac:0123", "\n");
      raise(signalNumber);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber);
    EXPECT_EQ(ReadFile(path), "alice:trac:0123\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file stayed";
  }
}

// A signal the program was started with ignored stays ignored.
TEST(Signals, SignalIgnoredAtTheStartStaysIgnored) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGUSR1, SIG_IGN);
    InstallSignalHandlers();
    raise(SIGUSR1);
    _exit(7);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}
