#pragma once

#include <string>

#include "convert/log.h"

// The log of the command line: each line goes to standard output as
// ShownLine shows it (on a terminal, into a file or a pipe alike), followed
// by a line feed, through the stream's buffer; Flush() sends what is
// buffered on, so that a long run shows its progress after every commit
// (also through a pipe). A line that cannot be written throws EInOutError,
// from Append() or Flush(), which ends the run: a log that did not reach its
// file must not end in a success.
class TConsoleLog : public TLog {
 public:
  void Append(const std::string& line) override;
  void Flush() override;
  // Flush() without the exception, for the way out of a failure.
  void FlushQuietly() noexcept;
};
