#pragma once

#include <string>

#include "db/sqlite_exception.h"

struct sqlite3;

// Sets SQLite up for the program, once, before its first connection:
// memory statistics off, and its log of failed system calls kept, so that a
// failure can name the file that a call failed on.
void ConfigureSQLite();

// What SQLite's message does not say of a failure on a file (a database
// that cannot be opened, read or written, is locked, damaged or full): the
// system's cause in parentheses and the file, as
//   " (Read-only file system), file "/srv/devel.db-shm""
// The cause is the system's error for the call that failed, or for a
// database that cannot be written the reason the file or its folder cannot
// be (a read-only file system, no right), or for a full database or a
// failed write a file-size limit (ulimit -f) when one is set. The file is the one SQLite's log
// names for the failed call, else the connection's database file (or its folder, named as such,
// when that is what cannot be written); it is left out when it is `shownPath`. Empty for failures
// of other kinds (a statement SQLite rejects, a constraint) and for databases in memory.
std::string FileAndCause(sqlite3* db, const TSQLiteCodes& codes, const std::string& shownPath = "");
