/*
 * Builds the message of a failing statement and the exception that carries it with SQLite's codes.
 */
#include "db/sqlite_exception.h"

std::string StatementFailureText(const std::string& context, std::string_view statement,
                                 const std::string& reason) {
  return context + " \"" + std::string(statement) + "\" : " + reason;
}

ESQLiteException ESQLiteException::ForStatement(const std::string& context,
                                                std::string_view statement,
                                                const std::string& reason,
                                                const TSQLiteCodes& codes) {
  // The statement is copied into the message here, so the view need not outlive the call.
  return ESQLiteException(StatementFailureText(context, statement, reason), codes);
}
