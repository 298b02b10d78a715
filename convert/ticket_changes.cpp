#include "convert/ticket_changes.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/text_utils.h"
#include "db/sqlite_exception.h"

namespace {

const char* const kInsertChange =
    "INSERT INTO ticket_change (ticket, time, author, field, oldvalue, newvalue) "
    "VALUES (?, ?, ?, ?, ?, ?);";

struct TFieldRename {
  const char* source;
  const char* target;  // empty: the change has no place in the target
};

// Whole names, letter case significant; any other name passes unchanged.
// The source's priority and severity are exchanged on purpose, as the ticket
// rows exchange them (tickets.cpp): a change of the source's priority is a
// change of the target's severity, and the other way round.
constexpr TFieldRename kFieldRenames[] = {
    {"origtime", "time"},      {"derivedfrom", ""},        {"assignedto", "owner"},
    {"severity", "priority"},  {"priority", "severity"},   {"subsystem", "component"},
    {"owner", "reporter"},     {"title", "summary"},       {"contact", "cc"},
    {"remarks", "description"},
};

// The target's field name for a source field; empty when the change is dropped.
std::string TargetFieldName(const std::string& fieldid, const TCustomFields& fields) {
  if (IsCustomFieldColumn(fieldid)) {
    const TCustomField* field = fields.ForColumn(fieldid);
    return field != nullptr ? field->name : std::string();
  }
  for (const TFieldRename& rename : kFieldRenames) {
    if (fieldid == rename.source) return rename.target;
  }
  return fieldid;
}

// A remark is stored one second after the changes it came with, so that the
// description's new text follows them in the history.
std::string SecondAfter(const std::string& chngtime) {
  const std::optional<std::int32_t> seconds = ReadInt32(chngtime);
  if (!seconds || *seconds == std::numeric_limits<std::int32_t>::max()) {
    throw EConversionError::NotAnInteger(chngtime);
  }
  return std::to_string(*seconds + 1);
}

// Trac allows one change of a field of a ticket at one time. CVSTrac counts
// whole seconds, so a change that lands on a taken (ticket, time, field) is
// moved on by one time unit until it is free; the run writes every row of
// ticket_change itself, so the rows it wrote are all there is to avoid.
class TChangeSlots {
 public:
  std::int64_t FreeTime(std::int64_t ticket, std::int64_t time, const std::string& field) {
    while (used_.count({ticket, time, field}) != 0) {
      if (time == std::numeric_limits<std::int64_t>::max()) {
        throw ESQLiteException::ForStatement("Error executing SQL", kInsertChange,
                                             "no free time after " + std::to_string(time));
      }
      ++time;
    }
    used_.insert({ticket, time, field});
    return time;
  }

 private:
  std::set<std::tuple<std::int64_t, std::int64_t, std::string>> used_;
};

// One source change as the target stores it.
struct TChange {
  std::string tn, user, time, field, oldval, newval;
};

struct TChangeColumns {
  TColumn tn, user, chngtime, fieldid, oldval, newval;
};

TChangeColumns ChangeColumns(TSourceRows& changes) {
  return {changes.Column("tn"),      changes.Column("user"),   changes.Column("chngtime"),
          changes.Column("fieldid"), changes.Column("oldval"), changes.Column("newval")};
}

// The change of the current row; its field is empty when it is dropped.
TChange ReadChange(TSourceRows& changes, const TChangeColumns& columns,
                   const TCustomFields& fields) {
  TChange change;
  change.tn = changes.Text(columns.tn);
  change.user = changes.Text(columns.user);
  change.time = changes.Text(columns.chngtime);
  const std::string& fieldid = changes.Text(columns.fieldid);
  change.oldval = changes.Text(columns.oldval);
  change.newval = changes.Text(columns.newval);
  change.field = TargetFieldName(fieldid, fields);
  if (fieldid == "remarks") change.time = SecondAfter(change.time);
  return change;
}

void WriteChange(TConversionContext& context, const TChange& change, std::int64_t timeScale,
                 TChangeSlots& slots) {
  context.InUnit([&] {
    const std::int64_t ticket = ParseNumericPosition(change.tn, kInsertChange);
    const std::int64_t time = slots.FreeTime(
        ticket, ParseNumericPosition(change.time, kInsertChange, timeScale), change.field);
    context.Target().RunStatement(
        kInsertChange, {TBoundValue::Integer(ticket), TBoundValue::Integer(time),
                        TBoundValue::Text(change.user), TBoundValue::Text(change.field),
                        TBoundValue::Text(change.oldval), TBoundValue::Text(change.newval)});
  });
}

}  // namespace

void ConvertTicketChanges(TConversionContext& context) {
  TSourceRows changes = context.SourceQuery("SELECT * FROM tktchng;");
  context.log.Append("tktchng " + std::to_string(changes.RowCount()));
  if (changes.RowCount() == 0) return;

  const TChangeColumns columns = ChangeColumns(changes);
  changes.LookUpColumns();
  const std::int64_t timeScale = context.targetSchema.TimeScale();
  TChangeSlots slots;
  // Row numbers count every source row, the dropped ones too.
  for (int row = 1; row <= changes.RowCount(); ++row, changes.NextRow()) {
    const TChange change = ReadChange(changes, columns, context.customFields);
    if (change.field.empty()) continue;
    context.log.Append(std::to_string(row) + " " + change.tn + " " + change.user + " " +
                       change.field);
    WriteChange(context, change, timeScale, slots);
  }
}
