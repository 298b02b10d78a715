#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "app/console/command_line.h"
#include "convert/log.h"

// The log of the command line. Each line goes to standard output as
// ShownLine shows it, followed by a line feed, through the stream's buffer;
// Flush() sends what is buffered on, so that a long run shows its progress
// after every commit (also through a pipe).
//
// What standard output shows depends on the detail: Steps shows the lines a
// reader follows and leaves out the row lines; Rows shows every line; Quiet
// shows only the last line, once the command has ended (Finish()). A log
// file, when given, receives every line whatever the detail.
//
// With `progress`, Progress() draws one line that is redrawn in place (a
// carriage return and "erase to the end of the line"), at most ten times a
// second; the next line of the log first erases it. Meant for a terminal
// only: a file or a pipe would keep every drawing.
//
// A line that cannot be written throws EInOutError, from Append(), Flush()
// or Finish(), which ends the run: a log that did not reach its file must
// not end in a success.
class TConsoleLog : public TLog {
 public:
  // `file`: the --log file, already open, or nullptr; `fileName` names it in
  // failures. The caller closes it after the log is gone.
  TConsoleLog(TLogDetail detail, bool progress, std::FILE* file = nullptr,
              std::string fileName = "");
  void Append(const std::string& line) override;
  void AppendRow(const std::string& line) override;
  void Progress(const char* step, long long done, long long total) override;
  void Flush() override;
  // At the end of a command that completed: erases the progress line and,
  // when quiet and `showLastLine`, shows the last line (once).
  void Finish(bool showLastLine = true);
  // Flush() without the exception, for the way out of a failure; erases the
  // progress line so that the failure's message starts a line of its own.
  void FlushQuietly() noexcept;

 private:
  void Show(const std::string& line);
  void ToFile(const std::string& line);
  void EraseProgress();

  const TLogDetail detail_;
  const bool progress_;
  std::FILE* file_;
  const std::string fileName_;
  std::string last_;
  bool progressShown_ = false;
  std::string step_;
  std::chrono::steady_clock::time_point stepStart_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// Whether the progress line may be drawn: standard output and standard
// error are both terminals.
bool ProgressFitsTheConsole();
