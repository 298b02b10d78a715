#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// What SQLite said about a failure it reported: its result codes and, for a
// file it could not open or an I/O error, the system's error number.
struct TSQLiteCodes {
  int primary = 0;      // SQLITE_ERROR, SQLITE_FULL, ...; 0 when SQLite reported nothing
  int extended = 0;     // SQLITE_IOERR_WRITE, SQLITE_CONSTRAINT_UNIQUE, ...
  int systemError = 0;  // errno; 0 when there is none
  // SQLite rolled back the connection's whole transaction on this failure
  // itself (an I/O error; a full disk or memory when it could not undo the
  // statement alone; a ROLLBACK conflict), not only the failing statement.
  bool endedTransaction = false;
};

// The exception of every failing database operation. Its message is the whole
// text shown to the user; for a failing statement that is a context text, the
// statement in double quotes and a reason: Error executing SQL "..." : reason
// A failure that SQLite reported carries its codes; one of the layer's own
// rules (a column that is not there, a transaction already open) carries none.
class ESQLiteException : public std::runtime_error {
 public:
  explicit ESQLiteException(const std::string& message, const TSQLiteCodes& codes = {})
      : std::runtime_error(message), codes_(codes) {}

  // A failing statement: CONTEXT "STATEMENT" : REASON
  static ESQLiteException ForStatement(const std::string& context, std::string_view statement,
                                       const std::string& reason, const TSQLiteCodes& codes = {});

  int ResultCode() const { return codes_.primary; }
  int ExtendedResultCode() const { return codes_.extended; }
  int SystemError() const { return codes_.systemError; }
  bool EndedTransaction() const { return codes_.endedTransaction; }

 private:
  TSQLiteCodes codes_;
};

// Making a copy of a database in memory failed for a reason of its own, not
// of the file: memory ran short, or a journal could not be rolled back in
// memory.
class EInMemoryCopyError : public ESQLiteException {
 public:
  using ESQLiteException::ESQLiteException;
};

// The message of a failing statement: CONTEXT "STATEMENT" : REASON. Shared by
// every failure that names a statement, the database's or the data's.
std::string StatementFailureText(const std::string& context, std::string_view statement,
                                 const std::string& reason);
