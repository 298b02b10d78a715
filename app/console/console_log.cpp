#include "app/console/console_log.h"

#include <cstdio>

void TConsoleLog::Append(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void TConsoleLog::Flush() { std::fflush(stdout); }
