#include "convert/tickets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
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

// The columns of the source ticket query.
struct TTicketColumns {
  TColumn tn, origtime, status, assignedto, version, priority, severity, remarks, type, title,
      changetime, subsystem, owner, contact, description;
  // The column of each custom field, in the order of the fields.
  std::vector<TColumn> custom;
};

// Names the columns in the order the missing-column failure names them; the
// columns of all five slots follow, labelled or not, so a missing one stops
// the run even when no custom field is in use.
TTicketColumns TicketColumns(TSourceRows& tickets, const TCustomFields& fields) {
  TTicketColumns c;
  c.tn = tickets.Column("tn");
  c.origtime = tickets.Column("origtime");
  c.status = tickets.Column("status");
  c.assignedto = tickets.Column("assignedto");
  c.version = tickets.Column("version");
  c.priority = tickets.Column("priority");
  c.severity = tickets.Column("severity");
  c.remarks = tickets.Column("remarks");
  c.type = tickets.Column("type");
  c.title = tickets.Column("title");
  c.changetime = tickets.Column("changetime");
  c.subsystem = tickets.Column("subsystem");
  c.owner = tickets.Column("owner");
  c.contact = tickets.Column("contact");
  c.description = tickets.Column("description");
  for (const char* column : kCustomFieldColumns) {
    const TColumn handle = tickets.Column(column);
    if (fields.ForColumn(column) != nullptr) c.custom.push_back(handle);
  }
  return c;
}

// The name at a 1-based position of a fixed table. A number the source gives
// outside the table (CVSTrac stores 1 to 5) takes the nearest end, so every
// ticket names a value the target's enumerations hold; unreadable text counts
// as 1.
const char* NameAtPosition(std::span<const char* const> names, const std::string& text) {
  const std::int64_t position = ReadInt32(text).value_or(1);
  const std::int64_t last = static_cast<std::int64_t>(names.size());
  return names[static_cast<std::size_t>(std::clamp<std::int64_t>(position, 1, last) - 1)];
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
  TSourceRows& tickets;
  const TTicketColumns& columns;
  std::int64_t timeScale;
  // Version names written so far, folded to lower case; the first spelling wins.
  std::unordered_set<std::string> versionNames;

  const std::string& Read(TColumn column) { return tickets.Text(column); }

  void WriteVersionOnce(const std::string& version) {
    if (!HasCharAboveSpace(version)) return;
    if (!versionNames.insert(AsciiLower(version)).second) return;
    context.RunUnit(kInsertVersion, {TBoundValue::Text(version)});
  }

  std::vector<TBoundValue> TicketValues(const std::string& tn, const std::string& status,
                                        const std::string& version) {
    return {TBoundValue::Number(tn), TBoundValue::Text(Read(columns.type)),
            TBoundValue::Number(Read(columns.origtime), timeScale),
            TBoundValue::Number(Read(columns.changetime), timeScale),
            TBoundValue::Text(Read(columns.subsystem)),
            // Crossed on purpose: the source's priority number names the
            // target's severity from SeverityNames, and its severity number
            // the target's priority from PriorityNames. The change history
            // exchanges the two field names alike (ticket_changes.cpp).
            TBoundValue::Text(NameAtPosition(SeverityNames, Read(columns.priority))),
            TBoundValue::Text(NameAtPosition(PriorityNames, Read(columns.severity))),
            TBoundValue::Text(Read(columns.assignedto)), TBoundValue::Text(Read(columns.owner)),
            TBoundValue::Text(Read(columns.contact)), TBoundValue::Text(version),
            TBoundValue::Text(""), TBoundValue::Text(status),
            TBoundValue::Text(status == "closed" ? "fixed" : ""),
            TBoundValue::Text(Read(columns.title)),
            TBoundValue::Text(Read(columns.description) + RemarksPart(Read(columns.remarks))),
            TBoundValue::Text("")};
  }

  // The ticket and its custom values are stored together or not at all.
  void WriteTicket(const std::string& tn, const std::string& status, const std::string& version) {
    TSQLiteDatabase& target = context.Target();
    context.InUnit([&] {
      target.RunStatement(kInsertTicket, TicketValues(tn, status, version));
      const std::vector<TCustomField>& fields = context.customFields.All();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        target.RunStatement(kInsertCustomValue,
                            {TBoundValue::Number(tn), TBoundValue::Text(fields[i].name),
                             TBoundValue::Text(Read(columns.custom[i]))});
      }
    });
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
  TSourceRows tickets = context.SourceQuery("SELECT * FROM ticket;");
  context.log.Append("Tickets " + std::to_string(tickets.RowCount()));
  context.EarliestTicketTime.clear();

  const TTicketColumns columns = TicketColumns(tickets, context.customFields);
  tickets.LookUpColumns();
  TTicketStage stage{context, tickets, columns, context.targetSchema.TimeScale(), {}};
  for (; !tickets.AtEnd(); tickets.NextRow()) stage.ConvertRow();
  context.log.Append("total versions " + std::to_string(stage.versionNames.size()));
}
