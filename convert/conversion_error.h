#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "db/sqlite_exception.h"

// A failure of the conversion itself, not of the database layer: a source
// that cannot be converted as it is, or a run refused before it starts.
class EConversionError : public std::runtime_error {
 public:
  explicit EConversionError(const std::string& message) : std::runtime_error(message) {}
};

// A value of the source that does not read as what its place needs: a time
// or id that is no whole number, a number whose successor or scaled value
// leaves the integer range. A value headed for a statement is reported as
// that statement's failure, in the database layer's form.
class EDataError : public EConversionError {
 public:
  explicit EDataError(const std::string& message) : EConversionError(message) {}

  // Error executing SQL "STATEMENT" : REASON
  static EDataError ForStatement(std::string_view statement, const std::string& reason) {
    return EDataError(StatementFailureText("Error executing SQL", statement, reason));
  }
  // A text that has to be read as an integer and is none.
  static EDataError NotAnInteger(const std::string& text) {
    return EDataError("'" + text + "' is not a valid integer value");
  }
};

// A side file ("Trac.ini.custom", "passwd", "trac-admin.commands") or the
// log's stream that cannot be created or written.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message) : std::runtime_error(message) {}
};

// A dry run could not go on for a reason of its own (its copy of the target
// did not fit into memory, say), which tells nothing of the real run.
class EDryRunError : public std::runtime_error {
 public:
  explicit EDryRunError(const std::string& message) : std::runtime_error(message) {}
};
