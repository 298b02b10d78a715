#include "convert/conversion_context.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
#include "db/ascii_case.h"

namespace {

std::optional<std::int64_t> ReadDatabaseVersion(TSQLiteDatabase& target) {
  if (!target.HasTable("system")) return std::nullopt;
  TTargetRows result(target.RunQuery("SELECT value FROM system WHERE name = 'database_version';"));
  if (result.AtEnd()) return std::nullopt;
  return WholeNumberValue(result.Text(result.Column("value")));
}

// Whether `table` still has Trac's old "ipnr" column (gone since Trac 1.4).
bool HasIpnr(TSQLiteDatabase& target, const std::string& table) {
  // A target without the table is reported by the table checks; assume
  // the old layout then, which writes the same rows as before.
  if (!target.HasTable(table)) return true;
  TTargetRows columns(target.RunQuery("PRAGMA table_info(" + table + ");"));
  if (columns.AtEnd()) return true;
  const TColumn name = columns.Column("name");
  for (; !columns.AtEnd(); columns.NextRow()) {
    if (AsciiEqualNoCase(columns.Text(name), "ipnr")) return true;
  }
  return false;
}

}  // namespace

TTargetSchema ReadTargetSchema(TConversionContext& context) {
  TSQLiteDatabase& target = context.Target();
  TTargetSchema schema;
  schema.databaseVersion = ReadDatabaseVersion(target);
  schema.wikiHasIpnr = HasIpnr(target, "wiki");
  schema.attachmentHasIpnr = HasIpnr(target, "attachment");
  schema.hasSessionTable = target.HasTable("session");

  const char* unit = schema.TimesInMicroseconds() ? "microseconds" : "seconds";
  const std::string version =
      schema.databaseVersion ? std::to_string(*schema.databaseVersion) : "unknown";
  context.Log().Append("Trac database: version " + version + ", times in " + unit);
  return schema;
}
