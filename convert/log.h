#pragma once

#include <string>

// Where a run and the diagnostics write their progress: one line at a time,
// appended at the end. The window, the console and the tests each supply one.
// A log may keep appended lines back until Flush(), which a run calls after
// each group of lines and at its end.
//
// Lines come in two kinds: Append() for a line that a reader follows (a step
// and what it read and wrote, a warning, the closing report), AppendRow()
// for the line of one row converted. A log that keeps everything, as the
// window's does, needs only Append(); the console shows row lines on demand.
// Progress() tells how far the current step is; it is no line of the log.
class TLog {
 public:
  virtual ~TLog() = default;
  virtual void Append(const std::string& line) = 0;
  virtual void AppendRow(const std::string& line) { Append(line); }
  // `done` of `total` rows of the step named `step` ("Tickets") are through.
  virtual void Progress(const char* /*step*/, long long /*done*/, long long /*total*/) {}
  virtual void Flush() {}
};
