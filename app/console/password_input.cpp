#include "app/console/password_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/console/signals.h"
#include "app/console/usage_error.h"

namespace {

constexpr int kTerminalTries = 3;

// A password is a line of text; a source that gives none within this many
// bytes (a huge file, /dev/zero) is refused instead of read on and on.
constexpr std::size_t kMaxLineBytes = 4096;

[[noreturn]] void RefuseLongLine(const std::string& source) {
  throw EUsageError("the first line of " + source + " is longer than " +
                    std::to_string(kMaxLineBytes) +
                    " bytes, which is no password; nothing was changed");
}

// The first line of `content` after checking its length (line end excluded).
std::string BoundedFirstLine(const std::string& content, const std::string& source) {
  const std::string line = FirstLine(content);
  if (line.size() > kMaxLineBytes) RefuseLongLine(source);
  return line;
}

// One line of standard input without its line end, read byte by byte so
// that nothing after it is taken from the stream.
std::string ReadInputLine() {
  std::string line;
  char byte;
  while (line.size() <= kMaxLineBytes + 1) {
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == '\n') break;
    line += byte;
  }
  return BoundedFirstLine(line, "standard input");
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void Prompt(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

std::string AskOnTerminal() {
  for (int attempt = 1; attempt <= kTerminalTries; ++attempt) {
    std::string first, second;
    {
      TEchoOff echoOff;
      Prompt("Initial password of the converted accounts: ");
      first = ReadInputLine();
      if (first.empty()) return first;
      Prompt("Repeat the initial password: ");
      second = ReadInputLine();
    }
    if (first == second) return first;
    if (attempt < kTerminalTries) Prompt("The two entries differ; please enter it again.\n");
  }
  throw EUsageError("the password entries differed three times; nothing was changed");
}

// Standard input gives the password when it is a file or a pipe (a socket
// works like one); a device such as /dev/zero or /dev/null is refused. A
// closed standard input reads as no password.
void RequireStreamOnInput() {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0) return;
  if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return;
  throw EUsageError(std::string("standard input is ") + KindOf(status.st_mode) +
                    ", not a regular file or a pipe: give the initial password with "
                    "--password-file FILE; nothing was changed");
}

}  // namespace

std::string FirstLine(std::string_view content) {
  std::string_view line = content.substr(0, content.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

std::string ReadPasswordFile(const std::string& path) {
  const std::string source = "the password file \"" + path + "\"";
  // Not blocking on a named pipe that no program writes to: opened so, it
  // reads as empty.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw EUsageError("cannot read " + source + ": " + std::strerror(errno));
  struct stat status {};
  int error = fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    close(fd);
    throw EUsageError(source + " is " + KindOf(status.st_mode) +
                      ", not a regular file or a pipe; nothing was changed");
  }
  // A writer that is still at work is waited for.
  if (error == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;

  std::string content;
  // Only the first line matters; stop reading once it is complete.
  while (error == 0 && content.size() <= kMaxLineBytes + 1) {
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    const std::size_t before = content.size();
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.find('\n', before) != std::string::npos) break;
  }
  close(fd);
  if (error != 0) throw EUsageError("cannot read " + source + ": " + std::strerror(error));
  return BoundedFirstLine(content, source);
}

std::string ObtainInitialPassword(const std::optional<std::string>& passwordFile) {
  std::string password;
  if (passwordFile) {
    password = ReadPasswordFile(*passwordFile);
  } else if (isatty(STDIN_FILENO)) {
    password = AskOnTerminal();
  } else {
    RequireStreamOnInput();
    password = ReadInputLine();
  }
  if (password.empty()) {
    throw EUsageError(
        "no initial password for the converted accounts: give it with "
        "--password-file FILE, at the prompt or on standard input; nothing was changed");
  }
  return password;
}
