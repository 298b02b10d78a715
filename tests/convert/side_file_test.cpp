#include "convert/side_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion_error.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// The names in a folder, sorted: shows a temporary file left behind.
std::vector<std::string> FolderEntries(const TTempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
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

// The old file stays whole until the new one is complete, and is then
// replaced, not rewritten: a reader that holds it open keeps its old lines,
// and the rights and owner are those of the new file.
TEST(SideFile, ExistingFileIsReplacedWhenComplete) {
  TTempDir dir;
  const std::string path = dir.File("passwd");
  WriteFile(path, "an old and much longer content\nwith several lines\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  std::ifstream reader(path, std::ios::binary);

  TSideFile file(path, 0600);
  file.WriteLine("new", "\n");
  EXPECT_EQ(ReadFile(path), "an old and much longer content\nwith several lines\n");
  file.Close();
  EXPECT_EQ(ReadFile(path), "new\n");
  EXPECT_EQ(ModeOf(path), 0600u);
  std::string oldLine;
  std::getline(reader, oldLine);
  EXPECT_EQ(oldLine, "an old and much longer content");
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"passwd"}));
}

TEST(SideFile, DestructorClosesAndKeepsTheLinesWritten) {
  TTempDir dir;
  const std::string path = dir.File("Trac.ini.custom");
  WriteFile(path, "old\r\n");
  {
    TSideFile file(path, 0644);
    file.WriteLine("[ticket-custom]", "\r\n");
  }
  EXPECT_EQ(ReadFile(path), "[ticket-custom]\r\n");
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"Trac.ini.custom"}));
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
    if (setgid(65534) != 0 || setuid(65534) != 0)
      return std::string("could not drop root's rights");
    return action();
  });
}

TEST(SideFile, ReadOnlyFolderGivesFileAccessDenied) {
  TTempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  const std::string path = dir.File("passwd");
  const auto attempt = [&] { return FailureOf<EInOutError>([&] { TSideFile file(path, 0600); }); };
  const std::string message = geteuid() == 0 ? AsUnprivilegedUser(attempt) : attempt();
  EXPECT_EQ(message, "File access denied: " + path);
}

TEST(SideFile, MissingFolderGivesTheErrorNumber) {
  TTempDir dir;
  const std::string path = dir.File("missing/passwd");
  EXPECT_EQ(FailureOf<EInOutError>([&] { TSideFile file(path, 0600); }),
            "I/O error 2 (No such file or directory): " + path);
}

TEST(SideFile, CausesInThePlatformsWords) {
  EXPECT_EQ(InOutCause(EACCES), "File access denied");
  EXPECT_EQ(InOutCause(EROFS), "File access denied (Read-only file system)");
  EXPECT_EQ(InOutCause(ENOSPC), "Disk full");
  EXPECT_EQ(InOutCause(EISDIR), "I/O error 21 (Is a directory)");
  EXPECT_EQ(InOutCause(EFBIG), "I/O error 27 (File too large)");
}

// A name that is not a plain file of its own was not left by an earlier run:
// it is refused, and neither it nor what it points to changes.
TEST(SideFile, PlantedNamesAreRefused) {
  struct TCase {
    const char* name;
    std::function<void(const TTempDir&)> plant;
    const char* kind;
  };
  const std::vector<TCase> cases{
      {"link to a file",
       [](const TTempDir& dir) {
         ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("passwd").c_str()), 0);
       },
       "exists as a symbolic link, not as a regular file"},
      {"dangling link",
       [](const TTempDir& dir) {
         ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("passwd").c_str()), 0);
       },
       "exists as a symbolic link, not as a regular file"},
      {"folder", [](const TTempDir& dir) { ASSERT_EQ(mkdir(dir.File("passwd").c_str(), 0700), 0); },
       "exists as a folder, not as a regular file"},
      {"named pipe",
       [](const TTempDir& dir) { ASSERT_EQ(mkfifo(dir.File("passwd").c_str(), 0600), 0); },
       "exists as a named pipe, not as a regular file"},
      {"link to a device",
       [](const TTempDir& dir) { ASSERT_EQ(symlink("/dev/full", dir.File("passwd").c_str()), 0); },
       "exists as a symbolic link, not as a regular file"},
      {"hard link",
       [](const TTempDir& dir) {
         ASSERT_EQ(link(dir.File("victim").c_str(), dir.File("passwd").c_str()), 0);
       },
       "has 2 hard links, so another name shares its content"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    WriteFile(dir.File("victim"), "precious\n");
    ASSERT_EQ(chmod(dir.File("victim").c_str(), 0600), 0);
    c.plant(dir);
    const std::vector<std::string> before = FolderEntries(dir);
    const std::string path = dir.File("passwd");
    const std::string message = FailureOf<EInOutError>([&] { TSideFile file(path, 0644); });
    EXPECT_EQ(message, "Side file \"" + path + "\" " + c.kind + ": remove it or run elsewhere");
    EXPECT_EQ(ReadFile(dir.File("victim")), "precious\n");
    EXPECT_EQ(ModeOf(dir.File("victim")), 0600u);
    EXPECT_EQ(FolderEntries(dir), before);
  }
  EXPECT_EQ(FailureOf<EInOutError>([] { RequireReplaceableSideFile("/dev/full"); }),
            "Side file \"/dev/full\" exists as a character device, not as a regular file: remove "
            "it or run elsewhere");
}

// A name that turns into a folder while the file is written cannot be
// replaced: the run gets the system's words, and the new lines go away.
TEST(SideFile, NameTakenMeanwhileGivesTheCauseAndLeavesNoTemporaryFile) {
  TTempDir dir;
  const std::string path = dir.File("passwd");
  TSideFile file(path, 0600);
  file.WriteLine("alice:trac:0123", "\n");
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_EQ(FailureOf<EInOutError>([&] { file.Close(); }),
            "I/O error 21 (Is a directory): " + path);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"passwd"}));
}

// The clean-up call of a front end's signal handler: the complete lines
// of each file still open take its name's place, as on a failure, and no
// temporary file stays. The handler itself is the front end's (its test
// sends the signals).
TEST(SideFile, KeepCompleteSideFilesPutsTheCompleteLinesInPlace) {
  TTempDir dir;
  const std::string passwd = dir.File("passwd");
  const std::string custom = dir.File("Trac.ini.custom");
  WriteFile(passwd, "old\n");
  TSideFile first(passwd, 0600);
  TSideFile second(custom, 0644);
  first.WriteLine("alice:trac:0123", "\n");
  second.WriteLine("[ticket-custom]", "\r\n");

  KeepCompleteSideFiles();

  EXPECT_EQ(ReadFile(passwd), "alice:trac:0123\n");
  EXPECT_EQ(ModeOf(passwd), 0600u);
  EXPECT_EQ(ReadFile(custom), "[ticket-custom]\r\n");
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"Trac.ini.custom", "passwd"}));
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
    return FailureOf<EInOutError>([&] {
      TSideFile file(path, 0600);
      file.WriteLine("alice:abc", "\n");
      file.WriteLine("bob:defgh", "\n");
      file.WriteLine("carol:ijk", "\n");
    });
  });
  EXPECT_EQ(message, "I/O error 27 (File too large): " + path);
  EXPECT_EQ(ReadFile(path), "alice:abc\nbob:defgh\n");
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"passwd"}));
}

}  // namespace

// Kept in memory, a side file creates nothing at all, not even for a moment,
// yet refuses a name that the file on the disk would refuse.
TEST(SideFile, KeptInMemoryTouchesNoDiskButRefusesAsOnDisk) {
  TTempDir dir;
  {
    TSideFile file(dir.File("passwd"), 0600, TSideFileStore::Memory);
    file.WriteLine("alice:trac:0123", "\n");
    file.WriteLine("bob:trac:4567", "\n");
    EXPECT_TRUE(FolderEntries(dir).empty());
    file.Close();
    EXPECT_EQ(file.MemoryContent(), "alice:trac:0123\nbob:trac:4567\n");
  }
  EXPECT_TRUE(FolderEntries(dir).empty());

  ASSERT_EQ(symlink("/etc/passwd", dir.File("passwd").c_str()), 0);
  EXPECT_THROW(TSideFile(dir.File("passwd"), 0600, TSideFileStore::Memory), EInOutError);
  EXPECT_THROW(TSideFile(dir.File("no folder/passwd"), 0600, TSideFileStore::Memory), EInOutError);
}
