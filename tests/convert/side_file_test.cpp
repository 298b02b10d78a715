#include "convert/side_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "convert/conversion_error.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return ~0u;
  return status.st_mode & 07777;
}

// The message of the EInOutError that `action` throws, or "" when none.
template <typename Action>
std::string InOutErrorOf(Action action) {
  try {
    action();
  } catch (const EInOutError& error) {
    return error.what();
  }
  return "";
}

TEST(SideFile, WritesLinesByteExactWithTheGivenLineEnds) {
  TTempDir dir;
  const std::string path = dir.File("passwd");
  TSideFile file(path, 0600);
  file.WriteLine("admin:trac:0123456789abcdef", "\r\n");
  file.WriteLine("", "\r\n");
  file.WriteLine("caf\xC3\xA9 \xFF", "\n");
  file.WriteLine(std::string("a\0b", 3), "\n");
  file.Close();
  EXPECT_EQ(ReadFile(path), "admin:trac:0123456789abcdef\r\n\r\ncaf\xC3\xA9 \xFF\na\0b\n"s);
}

TEST(SideFile, NewFileGetsTheModeWhateverTheUmask) {
  TTempDir dir;
  const std::string path = dir.File("passwd");
  const mode_t previous = umask(0077);
  {
    TSideFile file(dir.File("Trac.ini.custom"), 0644);
    file.Close();
  }
  umask(previous);
  EXPECT_EQ(ModeOf(dir.File("Trac.ini.custom")), 0644u);

  TSideFile file(path, 0600);
  file.Close();
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(SideFile, ExistingFileIsEmptiedAndGetsTheMode) {
  TTempDir dir;
  const std::string path = dir.File("passwd");
  WriteFile(path, "an old and much longer content\nwith several lines\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);

  TSideFile file(path, 0600);
  EXPECT_EQ(ReadFile(path), "");  // emptied on opening already
  EXPECT_EQ(ModeOf(path), 0600u);
  file.WriteLine("new", "\n");
  file.Close();
  EXPECT_EQ(ReadFile(path), "new\n");
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(SideFile, DestructorClosesAndKeepsTheLinesWritten) {
  TTempDir dir;
  const std::string path = dir.File("Trac.ini.custom");
  {
    TSideFile file(path, 0644);
    file.WriteLine("[ticket-custom]", "\r\n");
  }
  EXPECT_EQ(ReadFile(path), "[ticket-custom]\r\n");
}

TEST(SideFile, CloseTwiceIsHarmless) {
  TTempDir dir;
  TSideFile file(dir.File("passwd"), 0600);
  file.Close();
  EXPECT_NO_THROW(file.Close());
}

// Runs `action` in a child process, so that what it changes of the process
// (its rights, its limits) stays there, and returns what `action` returned.
template <typename Action>
std::string InChildProcess(Action action) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    const std::string result = action();
    const ssize_t ignored = write(channel[1], result.data(), result.size());
    (void)ignored;
    _exit(0);
  }
  close(channel[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

// Runs `action` in a child process that has given up root's rights (root
// ignores the rights of files), and returns what it returned.
template <typename Action>
std::string AsUnprivilegedUser(Action action) {
  return InChildProcess([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("could not drop root's rights");
    return action();
  });
}

TEST(SideFile, ReadOnlyFolderGivesFileAccessDenied) {
  TTempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  const std::string path = dir.File("passwd");
  const auto attempt = [&] { return InOutErrorOf([&] { TSideFile file(path, 0600); }); };
  const std::string message = geteuid() == 0 ? AsUnprivilegedUser(attempt) : attempt();
  EXPECT_EQ(message, "File access denied: " + path);
}

TEST(SideFile, MissingFolderGivesTheErrorNumber) {
  TTempDir dir;
  const std::string path = dir.File("missing/passwd");
  EXPECT_EQ(InOutErrorOf([&] { TSideFile file(path, 0600); }), "I/O error 2: " + path);
}

TEST(SideFile, FullDiskGivesDiskFull) {
  const mode_t modeBefore = ModeOf("/dev/full");
  EXPECT_EQ(InOutErrorOf([] {
              TSideFile file("/dev/full", 0600);
              file.WriteLine("alice:trac:0123", "\n");
            }),
            "Disk full: /dev/full");
  // A device is shared with the whole system: its rights are left alone.
  EXPECT_EQ(ModeOf("/dev/full"), modeBefore);
}

// A disk that fills up within a line takes its first part and refuses the
// rest; the file still ends with the last complete line. A file size limit
// makes a regular file behave so: a short write, then EFBIG (27).
TEST(SideFile, LineCutShortByAFullDiskIsRemovedAgain) {
  TTempDir dir;
  const std::string path = dir.File("passwd");
  const std::string message = InChildProcess([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{25, 25};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    return InOutErrorOf([&] {
      TSideFile file(path, 0600);
      file.WriteLine("alice:abc", "\n");
      file.WriteLine("bob:defgh", "\n");
      file.WriteLine("carol:ijk", "\n");
    });
  });
  EXPECT_EQ(message, "I/O error 27: " + path);
  EXPECT_EQ(ReadFile(path), "alice:abc\nbob:defgh\n");
}

}  // namespace
