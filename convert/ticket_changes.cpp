#include "convert/ticket_changes.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/enums.h"
#include "convert/text_utils.h"
#include "db/ascii_case.h"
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
    {"origtime", "time"},       {"derivedfrom", ""},      {"assignedto", "owner"},
    {"severity", "priority"},   {"priority", "severity"}, {"subsystem", "component"},
    {"owner", "reporter"},      {"title", "summary"},     {"contact", "cc"},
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

// Trac keeps one change of a field of a ticket at one time (UNIQUE), and
// shows the changes of one ticket at one time as one edit by the author of
// the first. CVSTrac counts whole seconds, so edits of one ticket can share a
// second. Each edit (the changes of one author to one ticket at one source
// time) gets times of its own: first its source time, unless another author
// holds that already, then the next time that nobody holds. A field the edit
// changes once more takes the edit's next time, moved on the same way. The
// run writes every row of ticket_change itself, so the times it gave are all
// there is to avoid. Each look-up is a hash probe, and the search for a time
// nobody holds skips the held ones through path-compressed links, so a change
// costs constant time however many share a second.
class TChangeTimes {
 public:
  std::int64_t Place(std::int64_t ticket, std::int64_t time, const std::string& author,
                     const std::string& field) {
    const int authorId = Id(authors_, author);
    const int fieldId = Id(fields_, field);
    TEdit& edit = edits_[{ticket, time, authorId}];
    if (edit.times.empty()) {
      const auto holder = holders_.find({ticket, time});
      const bool free = holder == holders_.end() || holder->second == authorId;
      edit.times.push_back(free ? time : NextUnheld(ticket, time));
      Hold(ticket, edit.times.back(), authorId);
    }
    std::size_t& next = edit.nextTime[fieldId];
    for (;; ++next) {
      if (next == edit.times.size()) {
        edit.times.push_back(NextUnheld(ticket, After(edit.times.back())));
        Hold(ticket, edit.times.back(), authorId);
      }
      if (taken_.insert({ticket, edit.times[next], fieldId}).second) return edit.times[next++];
    }
  }

 private:
  struct TKey {
    std::int64_t ticket, time, id;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& key) const {
      std::size_t hash = std::hash<std::int64_t>()(key.ticket);
      for (std::int64_t part : {key.time, key.id}) {
        hash ^= std::hash<std::int64_t>()(part) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
      }
      return hash;
    }
  };
  struct TPairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& key) const {
      return TKeyHash()({key.first, key.second, 0});
    }
  };
  struct TEdit {
    std::vector<std::int64_t> times;                // the edit's times, in order
    std::unordered_map<int, std::size_t> nextTime;  // per field: index into times
  };

  static int Id(std::unordered_map<std::string, int>& ids, const std::string& text) {
    return ids.try_emplace(text, static_cast<int>(ids.size())).first->second;
  }

  static std::int64_t After(std::int64_t time) {
    if (time == std::numeric_limits<std::int64_t>::max()) {
      throw ESQLiteException::ForStatement("Error executing SQL", kInsertChange,
                                           "no free time after " + std::to_string(time));
    }
    return time + 1;
  }

  void Hold(std::int64_t ticket, std::int64_t time, int author) {
    holders_.insert({{ticket, time}, author});
  }

  // The first time at or after `time` that no edit of the ticket holds.
  std::int64_t NextUnheld(std::int64_t ticket, std::int64_t time) {
    std::int64_t found = time;
    while (holders_.count({ticket, found}) != 0) {
      const auto link = skip_.find({ticket, found});
      found = link != skip_.end() ? link->second : After(found);
    }
    // Every held time passed on the way now points at the free one.
    for (std::int64_t at = time; at != found;) {
      const auto [link, isNew] = skip_.try_emplace({ticket, at}, found);
      const std::int64_t next = isNew ? at + 1 : link->second;
      link->second = found;
      at = next;
    }
    return found;
  }

  std::unordered_map<std::string, int> authors_;
  std::unordered_map<std::string, int> fields_;
  std::unordered_map<TKey, TEdit, TKeyHash> edits_;  // by ticket, source time, author
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, int, TPairHash> holders_;
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::int64_t, TPairHash> skip_;
  std::unordered_set<TKey, TKeyHash> taken_;  // ticket, time, field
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

// A version as the tickets spell it: the version row it names, or the value
// as read when it names none.
std::string VersionSpelling(const TConversionContext& context, const std::string& value) {
  const auto row = context.versionRows.find(AsciiLower(SingleLineName(value)));
  return row != context.versionRows.end() ? row->second : value;
}

// History shows the values the ticket rows hold: priority and severity by
// the names the fixed tables give their numbers, versions as their rows.
void SpellValuesAsTicketsDo(const TConversionContext& context, const std::string& fieldid,
                            TChange& change) {
  if (fieldid == "priority" || fieldid == "severity") {
    const auto name = fieldid == "priority" ? SeverityNameOf : PriorityNameOf;
    change.oldval = name(change.oldval);
    change.newval = name(change.newval);
  } else if (fieldid == "version") {
    change.oldval = VersionSpelling(context, change.oldval);
    change.newval = VersionSpelling(context, change.newval);
  }
}

// The change of the current row; its field is empty when it is dropped.
TChange ReadChange(TSourceRows& changes, const TChangeColumns& columns,
                   const TConversionContext& context) {
  TChange change;
  change.tn = changes.Text(columns.tn);
  change.user = changes.Text(columns.user);
  change.time = changes.Text(columns.chngtime);
  const std::string& fieldid = changes.Text(columns.fieldid);
  change.oldval = changes.Text(columns.oldval);
  change.newval = changes.Text(columns.newval);
  change.field = TargetFieldName(fieldid, context.customFields);
  if (fieldid == "remarks") change.time = SecondAfter(change.time);
  SpellValuesAsTicketsDo(context, fieldid, change);
  return change;
}

void WriteChange(TConversionContext& context, const TChange& change, std::int64_t timeScale,
                 TChangeTimes& times) {
  context.InUnit([&] {
    const std::int64_t ticket = ParseNumericPosition(change.tn, kInsertChange);
    const std::int64_t sourceTime = ParseNumericPosition(change.time, kInsertChange, timeScale);
    const std::int64_t time = times.Place(ticket, sourceTime, change.user, change.field);
    if (time != sourceTime) ++context.summary.movedChangeTimes;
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
  TChangeTimes times;
  // Row numbers count every source row, the dropped ones too.
  for (int row = 1; !changes.AtEnd(); ++row, changes.NextRow()) {
    const TChange change = ReadChange(changes, columns, context);
    if (change.field.empty()) continue;
    context.log.Append(std::to_string(row) + " " + change.tn + " " + change.user + " " +
                       change.field);
    WriteChange(context, change, timeScale, times);
  }
}
