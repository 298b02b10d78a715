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
#include "convert/numbers.h"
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
  const std::string& Read(TColumn column) { return tickets.Text(column); }

  // The version row a ticket's version names, written when it is the first
  // of its spelling; the ticket then holds the row's spelling, so Trac's
  // version list and filters find it. Empty for a blank version.
  std::string VersionRow(const std::string& version) {
    const std::string name = SingleLineName(version);
    if (name.empty()) return name;
    const auto [entry, isNew] = context.versionRows.try_emplace(AsciiLower(name), name);
    if (isNew) context.RunUnit(kInsertVersion, {TBoundValue::Text(name)});
    const std::string& row = entry->second;
    if (version != row && mergedSpellings.insert(version).second) {
      context.summary.mergedVersions.push_back(version + " -> " + row);
    }
    return row;
  }

  // Spellings already noted as merged into another version row.
  std::unordered_set<std::string> mergedSpellings;

  // Texts read from the row are borrowed: they stay until the next row.
  std::vector<TBoundValue> TicketValues(std::int64_t id, const std::string& status,
                                        const std::string& version,
                                        const std::string& description) {
    return {
        TBoundValue::Integer(id), TBoundValue::Borrowed(Read(columns.type)),
        TBoundValue::Integer(NumericPosition(Read(columns.origtime), kInsertTicket, timeScale)),
        TBoundValue::Integer(NumericPosition(Read(columns.changetime), kInsertTicket, timeScale)),
        TBoundValue::Borrowed(Read(columns.subsystem)),
        // Crossed on purpose: the source's priority number names the
        // target's severity from SeverityNames, and its severity number
        // the target's priority from PriorityNames. The change history
        // exchanges the two field names alike (ticket_changes.cpp).
        TBoundValue::Text(SeverityNameOf(Read(columns.priority))),
        TBoundValue::Text(PriorityNameOf(Read(columns.severity))),
        TBoundValue::Borrowed(Read(columns.assignedto)), TBoundValue::Borrowed(Read(columns.owner)),
        TBoundValue::Borrowed(Read(columns.contact)), TBoundValue::Borrowed(version),
        TBoundValue::Text(""), TBoundValue::Borrowed(status),
        TBoundValue::Text(status == "closed" ? "fixed" : ""),
        TBoundValue::Borrowed(Read(columns.title)), TBoundValue::Borrowed(description),
        TBoundValue::Text("")};
  }

  // The ticket and its custom values are stored together or not at all.
  void WriteTicket(const std::string& tn, const std::string& status, const std::string& version) {
    TSQLiteDatabase& target = context.Target();
    const std::string description = Read(columns.description) + RemarksPart(Read(columns.remarks));
    context.InUnit([&] {
      const std::int64_t id = NumericPosition(tn, kInsertTicket);
      target.RunStatement(kInsertTicket, TicketValues(id, status, version, description));
      const std::vector<TCustomField>& fields = context.customFields.All();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        target.RunStatement(kInsertCustomValue,
                            {TBoundValue::Integer(id), TBoundValue::Borrowed(fields[i].name),
                             TBoundValue::Borrowed(Read(columns.custom[i]))});
      }
    });
  }

  void ConvertRow() {
    const std::string tn = Read(columns.tn);
    const std::string status = Read(columns.status);
    LowerEarliestTime(context.EarliestTicketTime, Read(columns.origtime));
    const std::string version = VersionRow(Read(columns.version));
    WriteTicket(tn, status, version);
    context.statuses.Add(status, "");
    context.log.Append(tn + " " + Read(columns.type) + " " + status + " " +
                       Read(columns.assignedto) + " " + Read(columns.title));
  }
};

}  // namespace

void ConvertTickets(TConversionContext& context) {
  TSourceRows tickets = context.SourceQuery("SELECT * FROM ticket;");
  context.log.Append("Tickets " + std::to_string(tickets.RowCount()));
  context.EarliestTicketTime.clear();

  context.versionRows.clear();
  const TTicketColumns columns = TicketColumns(tickets, context.customFields);
  tickets.LookUpColumns();
  TTicketStage stage{context, tickets, columns, context.targetSchema.TimeScale(), {}};
  for (; !tickets.AtEnd(); tickets.NextRow()) stage.ConvertRow();
  context.log.Append("total versions " + std::to_string(context.versionRows.size()));
}
