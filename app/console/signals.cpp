#include "app/console/signals.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "convert/attachment_tree.h"
#include "convert/side_file.h"

namespace {

constexpr int kTerminatingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                       SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// The terminal settings to put back when a signal ends or stops the program
// while echo is off, so the shell is not left without echo.
termios savedTerminal;
termios silentTerminal;
volatile std::sig_atomic_t echoIsOff = 0;

void RestoreTerminal() {
  if (echoIsOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
}

// Every handler uses only async-signal-safe calls.
extern "C" void CleanUpAndDie(int signalNumber) {
  RestoreTerminal();
  KeepCompleteSideFiles();
  RemoveUnfinishedAttachment();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signalNumber, &fallback, nullptr);
  raise(signalNumber);  // delivered when the handler returns
}

// Ctrl-Z at the prompt: the shell gets its terminal back with echo, and the
// shell's settings (echo on) are what the program finds when it is brought
// back with fg, so echo goes off again before the entry goes on.
extern "C" void RestoreTerminalAndStop(int signalNumber) {
  const int savedErrno = errno;
  RestoreTerminal();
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

}  // namespace

void InstallSignalHandlers() {
  std::signal(SIGXFSZ, SIG_IGN);
  for (const int signalNumber : kTerminatingSignals) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = CleanUpAndDie;
    sigfillset(&handler.sa_mask);
    sigaction(signalNumber, &handler, nullptr);
  }
}

TEchoOff::TEchoOff() : previous_{SIG_ERR, SIG_ERR, SIG_ERR, SIG_ERR}, previousStop_(SIG_ERR) {
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  silentTerminal = savedTerminal;
  silentTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  silentTerminal.c_lflag |= ECHONL;
  for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    previous_[i] = std::signal(kRestoringSignals[i], CleanUpAndDie);
  }
  previousStop_ = std::signal(SIGTSTP, RestoreTerminalAndStop);
  // Started with Ctrl-Z ignored, it stays ignored.
  if (previousStop_ == SIG_IGN) std::signal(SIGTSTP, SIG_IGN);
  echoIsOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &silentTerminal) == 0;
}

TEchoOff::~TEchoOff() {
  RestoreTerminal();
  echoIsOff = 0;
  for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    if (previous_[i] != SIG_ERR) std::signal(kRestoringSignals[i], previous_[i]);
  }
  if (previousStop_ != SIG_ERR) std::signal(SIGTSTP, previousStop_);
}
