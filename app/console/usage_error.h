#pragma once

#include <stdexcept>
#include <string>

// A command line the program refuses to act on: an unknown command or option,
// a missing value, file or password. Raised before any database is opened;
// the program prints its message and exits with status 2.
class EUsageError : public std::runtime_error {
 public:
  explicit EUsageError(const std::string& message) : std::runtime_error(message) {}
};
