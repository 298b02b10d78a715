#include "diagnostics/diagnostics.h"

#include <cctype>
#include <string>

#include "db/sqlite_database.h"
#include "db/sqlite_table.h"
#include "digest/md5.h"

namespace {

// How many column kinds "test" shows, and how many priority values "show
// priorities" lists at most.
constexpr int kShownColumns = 5;
constexpr int kShownPriorities = 9;

// The "md5 test" sample: CVSTrac's set-up account, the realm and a password,
// joined as the users stage joins them for "passwd".
const char* const kMd5Sample = "setup:trac:cvstrac";
const char* const kMd5SampleDigest = "0f18cc48f3e36ac6d7e319ba020e78c1";

std::string UpperHex(std::string hex) {
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// The kinds of the first row's first five columns, separated by spaces.
std::string ColumnKinds(const TSQLiteTable& tickets) {
  std::string line;
  for (int column = 0; column < kShownColumns; ++column) {
    if (column > 0) line += ' ';
    line += std::to_string(tickets.ColumnKind(column));
  }
  return line;
}

}  // namespace

// The checks change nothing: they open read-only, which never creates a
// missing file either.
void RunTestCommand(TLog& log, const std::string& targetPath) {
  TSQLiteDatabase target(targetPath, TSQLiteDatabase::TOpenMode::ReadOnly);
  if (!target.HasTable("ticket")) log.Append("Ticket output table not found");
  const TSQLiteTable tickets = target.RunQuery("SELECT * FROM ticket");
  // Without a first row there are no values to look at; a narrower table
  // has no column at the positions beyond its last.
  if (tickets.RowCount() == 0) {
    log.Append("Ticket output table has no rows: no column kinds to show");
  } else if (tickets.ColumnCount() < kShownColumns) {
    log.Append("Ticket output table has " + std::to_string(tickets.ColumnCount()) +
               " columns: column kinds need at least 5");
  } else {
    log.Append(ColumnKinds(tickets));
  }
}

void RunShowPrioritiesCommand(TLog& log, const std::string& sourcePath) {
  TSQLiteDatabase source(sourcePath, TSQLiteDatabase::TOpenMode::ReadOnly);
  if (!source.HasTable("ticket")) log.Append("ticket input table not found");
  TSQLiteTable priorities = source.RunQuery("SELECT priority FROM ticket GROUP BY priority");
  log.Append(std::to_string(priorities.RowCount()));
  for (int row = 0; row < kShownPriorities && !priorities.AtEnd(); ++row) {
    log.Append(priorities.ColumnText(0));
    priorities.NextRow();
  }
}

void RunMd5TestCommand(TLog& log) {
  log.Append(UpperHex(kMd5SampleDigest));
  log.Append(DigestToHex(DigestOfText(kMd5Sample)));
}
