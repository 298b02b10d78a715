#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "convert/log.h"

// The log of the command line: each text goes to standard output followed by
// a line feed, through the stream's buffer; Flush() sends what is buffered
// on, so that a long run shows its progress after every commit (also
// through a pipe). A line that cannot be written throws EInOutError, from
// Append() or Flush(), which ends the run: a log that did not reach its file
// must not end in a success.
class TConsoleLog : public TLog {
 public:
  TConsoleLog();
  void Append(const std::string& line) override;
  void Flush() override;
  // Flush() without the exception, for the way out of a failure.
  void FlushQuietly() noexcept;

 private:
  bool toTerminal_;
};

// `text` as it goes to `stream`: escaped when the stream is a terminal, as
// it is for a file or a pipe.
std::string ForStream(std::string_view text, std::FILE* stream);
