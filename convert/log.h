#pragma once

#include <string>

// Where a run and the diagnostics write their progress: one line at a time,
// appended at the end. The window, the console and the tests each supply one.
class TLog {
 public:
  virtual ~TLog() = default;
  virtual void Append(const std::string& line) = 0;
};
