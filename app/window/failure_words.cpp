/*
 * Turns an exception into the window's two-part failure text. The first part is a sentence that
 * names the stopped action and gives a reason chosen by the exception's dynamic type. The second
 * is the console form of its message as the detail. SQLite failures are sorted by result code, and
 * conversion refusals keep their own message as the words.
 */
#include "app/window/failure_words.h"

#include <sqlite3.h>

#include "app/display_message.h"
#include "convert/conversion_error.h"
#include "db/sqlite_exception.h"

namespace {

// What SQLite's primary result code means to someone who runs the tool.
std::string DatabaseReason(int resultCode) {
  // Cases match primary codes only; an extended code, which is a primary code with more bits set,
  // reaches the default.
  switch (resultCode) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "a database is in use by another program (stop Trac or CVSTrac, then try again)";
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_CANTOPEN:
      return "a database file could not be opened";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "a database may not be written";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "a file is not a database of the expected kind, or it is damaged";
    case SQLITE_IOERR:
      return "reading or writing a database file failed";
    case SQLITE_NOMEM:
      return "the memory ran out";
    default:
      return "the database refused a statement";
  }
}

std::string Reason(const std::exception& failure) {
  // Tested first, so a database exception is described by its result code, whatever other type it
  // may also be.
  if (const auto* database = dynamic_cast<const ESQLiteException*>(&failure)) {
    return DatabaseReason(database->ResultCode());
  }
  if (dynamic_cast<const EDataError*>(&failure) != nullptr) {
    return "a value in the CVSTrac database cannot be converted as it is";
  }
  if (dynamic_cast<const EInOutError*>(&failure) != nullptr) {
    return "a file beside the databases (a side file or an attachment) could not be written";
  }
  return "something unexpected went wrong";
}

}  // namespace

TFailureWords DescribeFailure(const std::exception& failure, const std::string& action,
                              bool storedPartly) {
  const std::string message = DisplayMessage(failure.what());
  const std::string after =
      storedPartly ? " What was stored before stays in the Trac database; a new conversion "
                     "starts over."
                   : "";
  // The conversion's own refusals (a missing file, two names for one file,
  // a table that is not there) are already said in words, and say whether
  // anything changed.
  const bool inWords = dynamic_cast<const EConversionError*>(&failure) != nullptr &&
                       dynamic_cast<const EDataError*>(&failure) == nullptr;
  // The words alone with an empty detail, e.g. "The conversion stopped: " followed by the
  // refusal's own message.
  if (inWords) return {action + " stopped: " + message, ""};
  // The reason gets its own final period, and the technical message moves to the detail; only a
  // call with storedPartly adds the sentence about what stays.
  return {action + " stopped: " + Reason(failure) + "." + after, message};
}
