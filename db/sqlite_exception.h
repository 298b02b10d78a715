#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The exception of every failing database operation. Its message is the whole
// text shown to the user; for a failing statement that is a context text, the
// statement in double quotes and a reason: Error executing SQL "..." : reason
class ESQLiteException : public std::runtime_error {
 public:
  explicit ESQLiteException(const std::string& message) : std::runtime_error(message) {}

  // Builds the message of a failing statement: CONTEXT "STATEMENT" : REASON
  static ESQLiteException ForStatement(const std::string& context, std::string_view statement,
                                       const std::string& reason);
};
