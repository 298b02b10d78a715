#include "app/console/console_log.h"

#include <cerrno>
#include <cstdio>

#include "convert/conversion_error.h"
#include "convert/shown_line.h"
#include "convert/side_file.h"

namespace {

[[noreturn]] void FailToWrite(int error) {
  std::clearerr(stdout);
  throw EInOutError(InOutCause(error) + ": standard output");
}

}  // namespace

void TConsoleLog::Append(const std::string& line) {
  const std::string shown = ShownLine(line);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fputc('\n', stdout);
  // The stream writes when its buffer is full; a failure then shows here.
  if (std::ferror(stdout)) FailToWrite(errno);
}

void TConsoleLog::Flush() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) FailToWrite(errno);
}

void TConsoleLog::FlushQuietly() noexcept { std::fflush(stdout); }
