#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/change_times.h"
#include "convert/conversion_context.h"
#include "convert/fixed_enums.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"
#include "convert/ticket_texts.h"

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
// rows exchange them (stages/tickets.cpp): a change of the source's priority is a
// change of the target's severity, and the other way round.
constexpr TFieldRename kFieldRenames[] = {
    {"origtime", "time"},     {"assignedto", "owner"},    {"severity", "priority"},
    {"priority", "severity"}, {"subsystem", "component"}, {"owner", "reporter"},
    {"title", "summary"},     {"contact", "cc"},
};

bool IsCustomFieldSource(const std::string& fieldid) {
  return IsCustomFieldColumn(fieldid) || fieldid == kRemarksColumn || fieldid == kDerivedFromColumn;
}

// The target's field name for a source field; empty when the change is dropped.
std::string TargetFieldName(const std::string& fieldid, const TCustomFields& fields) {
  if (IsCustomFieldSource(fieldid)) {
    const TCustomFieldSlot* field = fields.ForColumn(fieldid);
    return field != nullptr ? field->name : std::string();
  }
  for (const TFieldRename& rename : kFieldRenames) {
    if (fieldid == rename.source) return rename.target;
  }
  return fieldid;
}

// Why a change of `fieldid` has no place in the target.
std::string LeftOutReason(const std::string& fieldid) {
  if (IsCustomFieldColumn(fieldid)) return "a custom field without a label in CVSTrac";
  return "a field Trac does not have";
}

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

// History shows the values the ticket rows hold: priority and severity by
// the names the fixed tables give their numbers, types and components by
// the names their lists give them, custom choices by theirs, versions as
// their rows, parents as the tickets hold them (wiki texts:
// WikiValuesAsTicketsHold).
void SpellValuesAsTicketsDo(const TCustomFields& fields, const TEnumNames& enums,
                            const TVersionRows& versionRows, const std::string& fieldid,
                            TChange& change) {
  if (fieldid == kDerivedFromColumn) {
    change.oldval = ParentTicketValue(change.oldval);
    change.newval = ParentTicketValue(change.newval);
  } else if (fieldid == "priority" || fieldid == "severity") {
    const auto name = fieldid == "priority" ? SeverityNameOf : PriorityNameOf;
    change.oldval = name(change.oldval);
    change.newval = name(change.newval);
  } else if (const TCustomFieldSlot* field = fields.ForColumn(fieldid);
             field != nullptr && IsCustomFieldColumn(fieldid)) {
    change.oldval = field->choices.NameOf(change.oldval);
    change.newval = field->choices.NameOf(change.newval);
  } else if (fieldid == "type" || fieldid == "subsystem") {
    const TLabelNames& names = fieldid == "type" ? enums.types : enums.components;
    change.oldval = names.NameOf(change.oldval);
    change.newval = names.NameOf(change.newval);
  } else if (fieldid == "version") {
    change.oldval = versionRows.SpellingOf(change.oldval);
    change.newval = versionRows.SpellingOf(change.newval);
  }
}

// The change of the current row, into the strings of the row before, whose
// room the rows keep for the next one; its field is empty when it is dropped.
void ReadChange(TSourceRows& changes, const TChangeColumns& columns, const TCustomFields& fields,
                const TEnumNames& enums, const TVersionRows& versionRows, TChange& change) {
  changes.TakeText(columns.tn, change.tn);
  changes.TakeText(columns.user, change.user);
  changes.TakeText(columns.chngtime, change.time);
  const std::string& fieldid = changes.Text(columns.fieldid);
  changes.TakeText(columns.oldval, change.oldval);
  changes.TakeText(columns.newval, change.newval);
  change.field = TargetFieldName(fieldid, fields);
  SpellValuesAsTicketsDo(fields, enums, versionRows, fieldid, change);
}

// Descriptions and remarks are wiki text: their old and new values are
// the ticket's own kind of text, so that Trac's diffs compare the texts it
// shows. Only changes that are kept are translated (and counted).
void WikiValuesAsTicketsHold(TMarkupTexts& markup, const std::string& fieldid, TChange& change) {
  if (fieldid != "description" && fieldid != kRemarksColumn) return;
  change.oldval =
      TicketWikiText(markup, change.oldval, change.tn, "change of " + fieldid + ", old value");
  change.newval =
      TicketWikiText(markup, change.newval, change.tn, "change of " + fieldid + ", new value");
}

// "12 7 alice status": the row, the ticket, the author and the field.
void RowLine(std::string& line, long long row, const TChange& change) {
  line = std::to_string(row);
  for (const std::string* part : {&change.tn, &change.user, &change.field}) {
    line += ' ';
    line += *part;
  }
}

void WriteChange(TConversionContext& context, const TChange& change, std::int64_t timeScale,
                 TChangeTimes& times, TRunSummary& notes) {
  const std::int64_t ticket = NumericPosition(change.tn, kInsertChange);
  const std::int64_t sourceTime = NumericPosition(change.time, kInsertChange, timeScale);
  const std::int64_t time = times.Place(ticket, sourceTime, change.user, change.field);
  if (time != sourceTime) ++notes.movedChangeTimes;
  context.RunUnit(kInsertChange,
                  {TBoundValue::Integer(ticket), TBoundValue::Integer(time),
                   TBoundValue::Borrowed(change.user), TBoundValue::Borrowed(change.field),
                   TBoundValue::Borrowed(change.oldval), TBoundValue::Borrowed(change.newval)});
}

}  // namespace

void ConvertTicketChanges(TConversionContext& context, const TCustomFields& fields,
                          const TEnumNames& enums, const TVersionRows& versionRows,
                          TRunSummary& notes) {
  TSourceRows changes = context.SourceQuery("SELECT * FROM tktchng;");
  if (changes.RowCount() == 0) {
    context.Log().Append("Ticket changes: 0 read");
    return;
  }

  const TChangeColumns columns = ChangeColumns(changes);
  changes.LookUpColumns();
  const std::int64_t timeScale = context.TargetSchema().TimeScale();
  TChangeTimes times(kInsertChange);
  times.Reserve(static_cast<std::size_t>(changes.RowCount()));
  // Changes left out, by the source's field name.
  std::map<std::string, int> leftOut;
  long long written = 0;
  const long long total = changes.RowCount();
  // Row numbers count every source row, the dropped ones too.
  TChange change;
  std::string line;
  for (long long row = 1; !changes.AtEnd(); ++row, changes.NextRow()) {
    context.Log().Progress("Ticket changes", row, total);
    ReadChange(changes, columns, fields, enums, versionRows, change);
    if (change.field.empty()) {
      ++leftOut[changes.Text(columns.fieldid)];
      continue;
    }
    // The change's time is placed once the row is logged; its slot is fetched meanwhile.
    if (const auto ticket = WholeNumberValue(change.tn), time = WholeNumberValue(change.time);
        ticket && time) {
      if (const auto scaled = CheckedProduct(*time, timeScale)) times.Prefetch(*ticket, *scaled);
    }
    WikiValuesAsTicketsHold(context.Markup(), changes.Text(columns.fieldid), change);
    RowLine(line, row, change);
    context.Log().AppendRow(line);
    WriteChange(context, change, timeScale, times, notes);
    ++written;
  }
  for (const auto& [fieldid, count] : leftOut) {
    const std::string changesOf = Counted(count, "ticket change", "ticket changes");
    notes.leftOut.push_back(fieldid.empty()
                                ? changesOf + " without a field name"
                                : fieldid + ": " + changesOf + ", " + LeftOutReason(fieldid));
  }
  context.Log().Append("Ticket changes: " + std::to_string(total) + " read, " +
                       std::to_string(written) + " written, " + std::to_string(total - written) +
                       " left out");
}
