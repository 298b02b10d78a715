#pragma once

#include <string>

// Where a run and the diagnostics write their progress: one line at a time,
// appended at the end. The window, the console and the tests each supply one.
// A log may keep appended lines back until Flush(), which a run calls after
// each group of lines and at its end.
class TLog {
 public:
  virtual ~TLog() = default;
  virtual void Append(const std::string& line) = 0;
  virtual void Flush() {}
};
