#pragma once

#include <string>

#include "convert/log.h"

// The log of the command line: each text goes to standard output the moment
// it is appended, followed by a line feed, and is flushed at once so that a
// long run shows its progress (also through a pipe).
class TConsoleLog : public TLog {
 public:
  void Append(const std::string& line) override;
};
