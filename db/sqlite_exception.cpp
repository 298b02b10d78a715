#include "db/sqlite_exception.h"

ESQLiteException ESQLiteException::ForStatement(const std::string& context,
                                                const std::string& statement,
                                                const std::string& reason) {
  return ESQLiteException(context + " \"" + statement + "\" : " + reason);
}
