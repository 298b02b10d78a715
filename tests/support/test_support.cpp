/*
 * Shared test helpers: temporary folders, fixture paths, file reading and writing, and SQLite
 * access through the C API. The SQLite helpers build and inspect databases without the program's
 * own wrapper. RunProcess forks a child wired to three pipes and polls its output while feeding
 * its input. It can also kill the child when a timeout passes.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
  std::string pattern = (fs::temp_directory_path() / "tracport-test-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so pattern then holds the path of the
  // folder it created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // Make everything writable again first: tests may take rights away.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // The iterator does not visit the root folder itself, so its rights are restored separately.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TTempDir::File(const std::string& name) const { return path_ + "/" + name; }

// Without the "..": the path also names the folder in the skip message.
std::string SharedFixture(const std::string& relative) {
  return (fs::path(TRACPORT_SHARED_DIR) / "fixtures" / relative).lexically_normal().string();
}

bool HaveSharedFixtures() {
  std::error_code ignored;
  // SharedFixture("") yields the fixtures folder itself.
  return fs::is_directory(SharedFixture(""), ignored);
}

std::string RealTrac() {
  const char* configured = std::getenv("TRACPORT_TRAC");
  // An empty TRACPORT_TRAC counts as unset.
  const std::string folder =
      configured != nullptr && *configured != '\0' ? configured : "/opt/trac-1.6";
  std::error_code ignored;
  return fs::exists(folder + "/bin/trac-admin", ignored) ? folder : std::string();
}

std::string TestFixture(const std::string& relative) {
  return std::string(TRACPORT_TEST_FIXTURES) + "/" + relative;
}

void BuildFixture(const std::string& databasePath, const std::string& sqlFixture) {
  ExecSql(databasePath, ReadFile(TestFixture(sqlFixture)));
}

void BuildTracFixture(const std::string& databasePath, const std::string& line) {
  // The schema is built first, because the rows file inserts into its tables.
  BuildFixture(databasePath, "trac-" + line + "-schema.sql");
  BuildFixture(databasePath, "trac-" + line + "-rows.sql");
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "a\nb\n" this gives {"a", "b"}: the loop stops once start reaches the end, so a final line
  // feed adds no empty line. "a\n\nb" gives {"a", "", "b"}, and "" gives no lines. Without a
  // further line feed, end is npos and substr takes the rest of the text.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

unsigned ModeOf(const std::string& path) {
  struct stat status {};
  // ~0u marks a failed stat. The mask drops the file-type bits from st_mode.
  if (stat(path.c_str(), &status) != 0) return ~0u;
  return status.st_mode & 07777;
}

void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // The owner gets read and write rights, so that a copy of a read-only fixture can be changed by
  // the test.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The stream is checked after writing, so a failure to open the file and a failure to write to
  // it both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

struct TTestDatabase {
  explicit TTestDatabase(const std::string& path) {
    // sqlite3_open can return a handle even when it fails, so its error message is read before the
    // handle is closed.
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK) {
      std::string message = sqlite3_errmsg(handle);
      sqlite3_close(handle);
      throw std::runtime_error("cannot open " + path + ": " + message);
    }
  }
  ~TTestDatabase() { sqlite3_close(handle); }
  sqlite3* handle = nullptr;
};

}  // namespace

void ExecSql(const std::string& databasePath, const std::string& sql) {
  TTestDatabase db(databasePath);
  char* error = nullptr;
  // sqlite3_exec runs every statement of the text in order. Its error message is allocated by
  // SQLite and freed with sqlite3_free.
  if (sqlite3_exec(db.handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed on " + databasePath + ": " + message);
  }
}

void LeaveHotJournal(const std::string& databasePath, const std::string& sql) {
  // The transaction runs in a child process so that only the child dies with it unfinished. _exit
  // skips destructors and exit handlers, so the connection is never closed and the transaction is
  // neither committed nor rolled back.
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A cache of a few pages makes SQLite write changed pages into the file
    // before the commit, after it has synced their old content into the
    // journal; ending the process then leaves the journal hot.
    sqlite3* db = nullptr;
    // BEGIN is never followed by COMMIT.
    const std::string script = "PRAGMA cache_size = 1; BEGIN; " + sql;
    const bool ran = sqlite3_open(databasePath.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    _exit(ran ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A nonzero exit from the child means the open or the SQL failed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the transaction to leave unfinished failed on " + databasePath);
  }
  const std::string journal = ReadFile(databasePath + "-journal");
  // ReadFile throws when there is no journal at all. An empty journal, or one whose first byte is
  // zero, is rejected as well.
  if (journal.empty() || journal[0] == 0) {
    throw std::runtime_error("no hot journal beside " + databasePath);
  }
}

std::vector<std::vector<std::string>> QueryRows(const std::string& databasePath,
                                                const std::string& sql) {
  TTestDatabase db(databasePath);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error("query failed: " + std::string(sqlite3_errmsg(db.handle)));
  }
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      // NULL is given as the text "NULL", not as an empty string.
      if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
        row.emplace_back("NULL");
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        // The byte count is taken after sqlite3_column_text and used as the length, so values with
        // zero bytes inside them stay whole.
        row.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return rows;
}

namespace {

// In the child, before exec: only what fork() leaves safe to call.
void ApplyChildSetup(const TChildSetup& setup) {
  if (!setup.standardInput.empty()) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO with no writer yet. The flag
    // is cleared afterwards so that the program's reads block as usual.
    const int fd = open(setup.standardInput.c_str(), O_RDONLY | O_NONBLOCK);
    // Exit code 126 marks a failed setup step, while 127 marks a failed chdir or exec.
    if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) & ~O_NONBLOCK);
    // If open itself returned one of fds 0 to 2, that fd is now in use and must stay open.
    if (fd > 2) close(fd);
  }
  if (!setup.standardOutput.empty()) {
    const int fd = open(setup.standardOutput.c_str(), O_WRONLY);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    if (fd > 2) close(fd);
  }
  if (setup.fileSizeLimit >= 0) {
    // The soft and hard limits are both set, so the program cannot raise its own limit.
    const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                       static_cast<rlim_t>(setup.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (setup.unprivileged && geteuid() == 0) {
    // The order matters: once setuid drops root, setgroups and setgid would no longer be allowed.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
  }
}

}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& args, const std::string& input,
                          const std::string& workingDir, const TChildSetup& setup) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // When the test itself runs without standard input (or output), a pipe
    // may have been given one of the fds 0 to 2: it is in place now, so only
    // the fds above them are closed.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      if (fd > 2) close(fd);
    }
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    ApplyChildSetup(setup);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so args[0] must be the program's path.
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // With SIGPIPE ignored, writing to a child that has already closed its input returns an error
  // instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);

  TProcessResult result;
  std::size_t written = 0;
  int inFd = inPipe[1];
  if (input.empty()) {
    // Closing the pipe at once makes the child read end of file immediately.
    close(inFd);
    inFd = -1;
  }
  // The loop runs until both the output pipe and the error pipe have reached end of file.
  int openOutputs = 2;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeoutSeconds);
  bool killed = false;
  while (openOutputs > 0) {
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    // -1 waits without limit. The same holds after the kill, while the pipes of the killed child
    // are drained until they close.
    int waitMs = -1;
    if (setup.timeoutSeconds > 0 && !killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      waitMs = static_cast<int>(std::max<long long>(0, left.count()));
    }
    const int ready = poll(fds, inFd >= 0 ? 3 : 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {  // the time is up: a program that hangs fails the test
      kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a read error closes that pipe. The variable is set to -1 because poll
      // ignores negative fds when the array is rebuilt next time round.
      if (n <= 0) {
        close(fds[i].fd);
        (i == 0 ? outPipe[0] : errPipe[0]) = -1;
        --openOutputs;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Partial writes move written forward. A failed write closes the input instead of trying
      // again.
      if (n <= 0 || written == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, the way shells do. A child
  // killed at the timeout therefore reports 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TProcessResult RunTracport(const std::vector<std::string>& args, const std::string& input,
                           const std::string& workingDir) {
  // TRACPORT_EXE becomes argv[0], which execv also uses as the path of the program.
  std::vector<std::string> full{TRACPORT_EXE};
  full.insert(full.end(), args.begin(), args.end());
  return RunProcess(full, input, workingDir);
}
