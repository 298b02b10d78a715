#include "app/console/password_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/console/usage_error.h"

namespace {

constexpr int kTerminalTries = 3;

// The terminal settings to put back when a signal ends the program while
// echo is off, so the shell is not left without echo.
termios savedTerminal;
termios silentTerminal;
volatile std::sig_atomic_t echoIsOff = 0;
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndDie(int signalNumber) {
  if (echoIsOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// Ctrl-Z at the prompt: the shell gets its terminal back with echo, and the
// shell's settings (echo on) are what the program finds when it is brought
// back with fg, so echo goes off again before the entry goes on.
extern "C" void RestoreTerminalAndStop(int signalNumber) {
  const int savedErrno = errno;
  if (echoIsOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
  std::signal(signalNumber, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signalNumber);
  // The signal is held while its handler runs: let it through to stop here.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(signalNumber);
  std::signal(signalNumber, RestoreTerminalAndStop);
  if (echoIsOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &silentTerminal);
  errno = savedErrno;
}

// Turns the echo of standard input (a terminal) off for its lifetime.
class TEchoOff {
 public:
  TEchoOff() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    silentTerminal = savedTerminal;
    silentTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silentTerminal.c_lflag |= ECHONL;
    for (int signalNumber : kRestoringSignals) {
      previous_[Slot(signalNumber)] = std::signal(signalNumber, RestoreTerminalAndDie);
    }
    previousStop_ = std::signal(SIGTSTP, RestoreTerminalAndStop);
    // Started with Ctrl-Z ignored, it stays ignored.
    if (previousStop_ == SIG_IGN) std::signal(SIGTSTP, SIG_IGN);
    echoIsOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &silentTerminal) == 0;
  }
  ~TEchoOff() {
    if (echoIsOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    echoIsOff = 0;
    for (int signalNumber : kRestoringSignals) {
      if (previous_[Slot(signalNumber)] != SIG_ERR) {
        std::signal(signalNumber, previous_[Slot(signalNumber)]);
      }
    }
    if (previousStop_ != SIG_ERR) std::signal(SIGTSTP, previousStop_);
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  static std::size_t Slot(int signalNumber) {
    for (std::size_t slot = 0; slot < std::size(kRestoringSignals); ++slot) {
      if (kRestoringSignals[slot] == signalNumber) return slot;
    }
    return 0;
  }
  void (*previous_[std::size(kRestoringSignals)])(int) = {SIG_ERR, SIG_ERR, SIG_ERR, SIG_ERR};
  void (*previousStop_)(int) = SIG_ERR;
};

// One line of standard input without its line end, read byte by byte so
// that nothing after it is taken from the stream.
std::string ReadInputLine() {
  std::string line;
  char byte;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == '\n') break;
    line += byte;
  }
  return FirstLine(line);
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

}  // namespace

std::string FirstLine(std::string_view content) {
  std::string_view line = content.substr(0, content.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

std::string ReadPasswordFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string content;
  int error = fd < 0 ? errno : 0;
  // Only the first line matters; stop reading once it is complete.
  while (error == 0 && content.find('\n') == std::string::npos) {
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  if (fd >= 0) close(fd);
  if (error != 0) {
    throw EUsageError("cannot read the password file \"" + path + "\": " + std::strerror(error));
  }
  return FirstLine(content);
}

std::string ObtainInitialPassword(const std::optional<std::string>& passwordFile) {
  std::string password;
  if (passwordFile) {
    password = ReadPasswordFile(*passwordFile);
  } else if (isatty(STDIN_FILENO)) {
    password = AskOnTerminal();
  } else {
    password = ReadInputLine();
  }
  if (password.empty()) {
    throw EUsageError(
        "no initial password for the converted accounts: give it with "
        "--password-file FILE, at the prompt or on standard input; nothing was changed");
  }
  return password;
}
