#pragma once

#include <stdexcept>
#include <string>

// A failure of the conversion itself (not of the database layer), such as a
// change time that is no valid integer.
class EConversionError : public std::runtime_error {
 public:
  explicit EConversionError(const std::string& message) : std::runtime_error(message) {}

  // The failure of a text that has to be read as an integer and is none.
  static EConversionError NotAnInteger(const std::string& text) {
    return EConversionError("'" + text + "' is not a valid integer value");
  }
};

// A side file ("passwd", "Trac.ini.custom") that cannot be created or written.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message) : std::runtime_error(message) {}
};
