#pragma once

#include <csignal>
#include <iterator>

// The program's handling of signals, all in one place; the core installs no
// handler of its own.

// Installed once, at the program's start, whatever the front end:
// - Terminating signals (HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2) that
//   would end the program anyway first put the complete lines of the side
//   files being written in place (KeepCompleteSideFiles), remove the
//   attachment file being written (RemoveUnfinishedAttachment) and, while
//   echo is off, give the terminal its settings back; then the program ends as the
//   signal would end it. A signal that the program was started with ignored
//   or handled stays so.
// - SIGXFSZ is ignored: a file-size limit (ulimit -f) would otherwise kill
//   the program without a word, in the middle of a line; ignored, the write
//   fails with EFBIG and the run stops with its message as on a full disk.
void InstallSignalHandlers();

// Turns the echo of standard input (a terminal) off for its lifetime. While
// it is off, an interrupt, hang-up, quit or terminate signal gives the
// terminal back its settings before it ends the program (even one started
// with the signal ignored), and a stop (Ctrl-Z) gives them back while the
// program is stopped and turns the echo off again when it goes on.
class TEchoOff {
 public:
  TEchoOff();
  ~TEchoOff();
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  using THandler = void (*)(int);
  static constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  THandler previous_[std::size(kRestoringSignals)];
  THandler previousStop_;
};
