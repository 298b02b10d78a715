#include "app/console/console_log.h"

#include <unistd.h>

#include <cerrno>

#include "convert/conversion_error.h"
#include "convert/side_file.h"
#include "convert/text_utils.h"

std::string ForStream(std::string_view text, std::FILE* stream) {
  if (isatty(fileno(stream))) return EscapeControlBytes(text);
  return std::string(text);
}

namespace {

[[noreturn]] void FailToWrite(int error) {
  std::clearerr(stdout);
  throw EInOutError(InOutCause(error) + ": standard output");
}

}  // namespace

TConsoleLog::TConsoleLog() : toTerminal_(isatty(STDOUT_FILENO) != 0) {}

void TConsoleLog::Append(const std::string& line) {
  if (toTerminal_) {
    const std::string shown = EscapeControlBytes(line);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fputc('\n', stdout);
  // The stream writes when its buffer is full; a failure then shows here.
  if (std::ferror(stdout)) FailToWrite(errno);
}

void TConsoleLog::Flush() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) FailToWrite(errno);
}

void TConsoleLog::FlushQuietly() noexcept { std::fflush(stdout); }
