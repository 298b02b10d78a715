#pragma once

#include <string>

#include "convert/log.h"

// The log of the command line: each text goes to standard output followed by
// a line feed, through the stream's buffer; Flush() sends what is buffered
// on, so that a long run shows its progress after every commit (also
// through a pipe).
class TConsoleLog : public TLog {
 public:
  void Append(const std::string& line) override;
  void Flush() override;
};
