#pragma once

#include <stdexcept>
#include <string>

// A failure of the conversion itself (not of the database layer), such as a
// change time that is no valid integer.
class EConversionError : public std::runtime_error {
 public:
  explicit EConversionError(const std::string& message) : std::runtime_error(message) {}
};

// A side file ("passwd", "Trac.ini.custom") that cannot be created or written.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message) : std::runtime_error(message) {}
};
