#include "convert/tickets.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/enums.h"
#include "convert/text_utils.h"
#include "db/ascii_case.h"

namespace {

const char* const kInsertVersion =
    "INSERT INTO version (name, time, description) VALUES (?, 0, '');";
const char* const kInsertTicket =
    "INSERT INTO ticket (id, type, time, changetime, component, severity, priority, owner, "
    "reporter, cc, version, milestone, status, resolution, summary, description, keywords) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
const char* const kInsertCustomValue =
    "INSERT INTO ticket_custom (ticket, name, value) VALUES (?, ?, ?);";

// Set between the description and the remarks of a ticket.
const char* const kRemarksSeparator = "\r\n\r\n=============\r\n\r\n";

// Column numbers of the source ticket query.
struct TTicketColumns {
  int tn, origtime, status, assignedto, version, priority, severity, remarks, type, title,
      changetime, subsystem, owner, contact, description;
};

// Looks the columns up in the order the missing-column failure names them;
// the extra1 .. extra5 columns go into the slots, labelled or not.
TTicketColumns FindTicketColumns(const TSQLiteTable& tickets, TConversionContext& context) {
  TTicketColumns c{};
  c.tn = tickets.ColumnIndex("tn");
  c.origtime = tickets.ColumnIndex("origtime");
  c.status = tickets.ColumnIndex("status");
  c.assignedto = tickets.ColumnIndex("assignedto");
  c.version = tickets.ColumnIndex("version");
  c.priority = tickets.ColumnIndex("priority");
  c.severity = tickets.ColumnIndex("severity");
  c.remarks = tickets.ColumnIndex("remarks");
  c.type = tickets.ColumnIndex("type");
  c.title = tickets.ColumnIndex("title");
  c.changetime = tickets.ColumnIndex("changetime");
  c.subsystem = tickets.ColumnIndex("subsystem");
  c.owner = tickets.ColumnIndex("owner");
  c.contact = tickets.ColumnIndex("contact");
  c.description = tickets.ColumnIndex("description");
  for (std::size_t slot = 0; slot < context.CustomFieldSlot.size(); ++slot) {
    context.CustomFieldSlot[slot].column = tickets.ColumnIndex("extra" + std::to_string(slot + 1));
  }
  return c;
}

// The name at a 1-based position of a fixed table. A number the source gives
// outside the table (CVSTrac stores 1 to 5) takes the nearest end, so every
// ticket names a value the target's enumerations hold; unreadable text counts
// as 1.
template <std::size_t N>
const char* NameAtPosition(const std::array<const char*, N>& names, const std::string& text) {
  const std::int64_t position = ReadInt32(text).value_or(1);
  return names[static_cast<std::size_t>(std::clamp<std::int64_t>(position, 1, N) - 1)];
}

// Visible remarks follow the description after a separator; blank ones are
// appended as they are.
std::string RemarksPart(const std::string& remarks) {
  return HasCharAboveSpace(remarks) ? kRemarksSeparator + remarks : remarks;
}

// Byte-wise text order, as the earliest time is kept: "10" comes before "9".
void LowerEarliestTime(std::string& earliest, const std::string& origtime) {
  if (earliest.empty() || origtime < earliest) earliest = origtime;
}

struct TTicketStage {
  TConversionContext& context;
  const TSQLiteTable& tickets;
  TTicketColumns columns;
  std::int64_t timeScale;
  // Version names written so far, folded to lower case; the first spelling wins.
  std::unordered_set<std::string> versionNames;

  std::string Read(int column) const { return context.SourceText(tickets, column); }

  void WriteVersionOnce(const std::string& version) {
    if (!HasCharAboveSpace(version)) return;
    if (!versionNames.insert(AsciiLower(version)).second) return;
    RunInOwnTransaction(context.Target(), kInsertVersion, {TBoundValue::Text(version)});
  }

  std::vector<TBoundValue> TicketValues(const std::string& tn, const std::string& status,
                                        const std::string& version) const {
    return {TBoundValue::Number(tn),
            TBoundValue::Text(Read(columns.type)),
            TBoundValue::Number(Read(columns.origtime), timeScale),
            TBoundValue::Number(Read(columns.changetime), timeScale),
            TBoundValue::Text(Read(columns.subsystem)),
            TBoundValue::Text(NameAtPosition(SeverityNames, Read(columns.priority))),
            TBoundValue::Text(NameAtPosition(PriorityNames, Read(columns.severity))),
            TBoundValue::Text(Read(columns.assignedto)),
            TBoundValue::Text(Read(columns.owner)),
            TBoundValue::Text(Read(columns.contact)),
            TBoundValue::Text(version),
            TBoundValue::Text(""),
            TBoundValue::Text(status),
            TBoundValue::Text(status == "closed" ? "fixed" : ""),
            TBoundValue::Text(Read(columns.title)),
            TBoundValue::Text(Read(columns.description) + RemarksPart(Read(columns.remarks))),
            TBoundValue::Text("")};
  }

  // The ticket and its custom values are stored together or not at all.
  void WriteTicket(const std::string& tn, const std::string& status, const std::string& version) {
    TSQLiteDatabase& target = context.Target();
    target.OpenTransaction();
    target.RunStatement(kInsertTicket, TicketValues(tn, status, version));
    for (const TCustomFieldSlot& slot : context.CustomFieldSlot) {
      if (slot.label.empty()) continue;
      target.RunStatement(kInsertCustomValue,
                          {TBoundValue::Number(tn), TBoundValue::Text(slot.fieldName),
                           TBoundValue::Text(Read(slot.column))});
    }
    target.CommitTransaction();
  }

  void ConvertRow() {
    const std::string tn = Read(columns.tn);
    const std::string status = Read(columns.status);
    const std::string version = Read(columns.version);
    LowerEarliestTime(context.EarliestTicketTime, Read(columns.origtime));
    WriteVersionOnce(version);
    WriteTicket(tn, status, version);
    context.log.Append(tn + " " + Read(columns.type) + " " + status + " " +
                       Read(columns.assignedto) + " " + Read(columns.title));
  }
};

}  // namespace

void ConvertTickets(TConversionContext& context) {
  TSQLiteTable tickets = context.Source().RunQuery("SELECT * FROM ticket;");
  context.log.Append("Tickets " + std::to_string(tickets.RowCount()));
  context.EarliestTicketTime.clear();

  TTicketStage stage{context, tickets, {}, context.targetSchema.TimeScale(), {}};
  if (tickets.RowCount() > 0) {
    stage.columns = FindTicketColumns(tickets, context);
    for (int row = 0; row < tickets.RowCount(); ++row, tickets.NextRow()) stage.ConvertRow();
  }
  context.log.Append("total versions " + std::to_string(stage.versionNames.size()));
}
