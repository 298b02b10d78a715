#include "db/sqlite_exception.h"

ESQLiteException ESQLiteException::ForStatement(const std::string& context,
                                                std::string_view statement,
                                                const std::string& reason) {
  return ESQLiteException(context + " \"" + std::string(statement) + "\" : " + reason);
}
