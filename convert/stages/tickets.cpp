#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/fixed_enums.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"
#include "convert/ticket_texts.h"

namespace {

const char* const kInsertVersion =
    "INSERT INTO version (name, time, description) VALUES (?, 0, '');";
const char* const kInsertTicket =
    "INSERT INTO ticket (id, type, time, changetime, component, severity, priority, owner, "
    "reporter, cc, version, milestone, status, resolution, summary, description, keywords) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
const char* const kInsertCustomValue =
    "INSERT INTO ticket_custom (ticket, name, value) VALUES (?, ?, ?);";

// The texts read apart from the ticket rows, in this order: they may be the
// largest values of the run.
const std::vector<std::string> kLargeTicketTexts{"description", kRemarksColumn};
constexpr std::size_t kDescriptionApart = 0;
constexpr std::size_t kRemarksApart = 1;

// The columns of the source ticket query.
struct TTicketColumns {
  TColumn tn, origtime, status, assignedto, version, priority, severity, type, title, changetime,
      subsystem, owner, contact;
  // The column of each custom field, in the order of the fields; remarks
  // are read apart (kRemarksApart), so theirs is not used.
  std::vector<TColumn> custom;
};

// Names the columns in the order the missing-column failure names them; the
// columns of all five slots follow, labelled or not, so a missing one stops
// the run even when no custom field is in use.
TTicketColumns TicketColumns(TSourceRows& tickets, TSourceTextsApart& texts,
                             const TCustomFields& fields) {
  TTicketColumns c;
  c.tn = tickets.Column("tn");
  c.origtime = tickets.Column("origtime");
  c.status = tickets.Column("status");
  c.assignedto = tickets.Column("assignedto");
  c.version = tickets.Column("version");
  c.priority = tickets.Column("priority");
  c.severity = tickets.Column("severity");
  c.type = tickets.Column("type");
  c.title = tickets.Column("title");
  c.changetime = tickets.Column("changetime");
  c.subsystem = tickets.Column("subsystem");
  c.owner = tickets.Column("owner");
  c.contact = tickets.Column("contact");
  texts.NameColumns(tickets);
  std::map<std::string, TColumn> sourceColumns{{kRemarksColumn, TColumn()}};
  for (const char* column : kCustomFieldColumns) sourceColumns[column] = tickets.Column(column);
  sourceColumns[kDerivedFromColumn] = tickets.Column(kDerivedFromColumn);
  for (const TCustomFieldSlot& field : fields.All()) {
    c.custom.push_back(sourceColumns.at(field.sourceColumn));
  }
  return c;
}

// A ticket's value of a custom field other than the remarks, from its
// source column as read.
std::string CustomValue(const TCustomFieldSlot& field, const std::string& text) {
  if (field.sourceColumn == kDerivedFromColumn) return ParentTicketValue(text);
  return field.choices.NameOf(text);
}

// Byte-wise text order, as the earliest time is kept: "10" comes before "9".
void LowerEarliestTime(std::string& earliest, const std::string& origtime) {
  if (earliest.empty() || origtime < earliest) earliest = origtime;
}

struct TTicketStage {
  TConversionContext& context;
  TSourceRows& tickets;
  TSourceTextsApart& texts;
  const TTicketColumns& columns;
  const TCustomFields& fields;
  const TEnumNames& enums;
  TRunSummary& notes;
  std::int64_t timeScale;
  TConvertedTickets converted;
  // Spellings already noted as merged into another version row.
  std::unordered_set<std::string> mergedSpellings;
  std::string line;  // the row's line of the log

  const std::string& Read(TColumn column) { return tickets.Text(column); }

  // The version row a ticket's version names, written when it is the first
  // of its spelling; the ticket then holds the row's spelling, so Trac's
  // version list and filters find it. Empty for a blank version.
  std::string VersionRow(const std::string& version) {
    const std::string name = SingleLineName(version);
    if (name.empty()) return name;
    const TVersionRows::TAdded added = converted.versionRows.Add(name);
    if (added.isNew) context.RunUnit(kInsertVersion, {TBoundValue::Text(name)});
    if (version != added.row && mergedSpellings.insert(version).second) {
      notes.mergedVersions.push_back(version + " -> " + added.row);
    }
    return added.row;
  }

  // The values of a ticket that new tickets take a default for, as its row holds them.
  struct TDefaultedValues {
    const std::string& type;
    const std::string& component;
    std::string severity, priority;
  };

  TDefaultedValues DefaultedValues() {
    // Crossed on purpose: the source's priority number names the target's
    // severity from SeverityNames, and its severity number the target's
    // priority from PriorityNames. The change history exchanges the two
    // field names alike (stages/ticket_changes.cpp).
    return {enums.types.NameOf(Read(columns.type)),
            enums.components.NameOf(Read(columns.subsystem)),
            SeverityNameOf(Read(columns.priority)), PriorityNameOf(Read(columns.severity))};
  }

  void Tally(const TDefaultedValues& values) {
    TTicketTallies& tallies = converted.tallies;
    ++tallies.type[values.type];
    ++tallies.component[values.component];
    ++tallies.severity[values.severity];
    ++tallies.priority[values.priority];
  }

  // Texts read from the row are borrowed, the translated description is
  // the values' own; the unit copies them all.
  std::array<TBoundValue, 17> TicketValues(std::int64_t id, const TDefaultedValues& defaulted,
                                           const std::string& status, const std::string& version,
                                           std::string description) {
    return {
        TBoundValue::Integer(id),
        TBoundValue::Borrowed(defaulted.type),
        TBoundValue::Integer(NumericPosition(Read(columns.origtime), kInsertTicket, timeScale)),
        TBoundValue::Integer(NumericPosition(Read(columns.changetime), kInsertTicket, timeScale)),
        TBoundValue::Borrowed(defaulted.component),
        TBoundValue::Borrowed(defaulted.severity),
        TBoundValue::Borrowed(defaulted.priority),
        TBoundValue::Borrowed(Read(columns.assignedto)),
        TBoundValue::Borrowed(Read(columns.owner)),
        TBoundValue::Borrowed(Read(columns.contact)),
        TBoundValue::Borrowed(version),
        TBoundValue::Text(""),
        TBoundValue::Borrowed(status),
        TBoundValue::Text(status == "closed" ? "fixed" : ""),
        TBoundValue::Borrowed(Read(columns.title)),
        TBoundValue::Text(std::move(description)),
        TBoundValue::Text("")};
  }

  // The ticket and its custom values are stored together or not at all.
  void WriteTicket(const std::string& tn, const std::string& status, const std::string& version) {
    // The source text is translated once, then copied into the unit: a
    // description may be the largest value of the run.
    std::string description =
        TicketWikiText(context.Markup(), texts.Take(tickets, kDescriptionApart), tn, "description");
    const std::vector<TCustomFieldSlot>& slots = fields.All();
    const TDefaultedValues defaulted = DefaultedValues();
    context.InUnit([&] {
      const std::int64_t id = NumericPosition(tn, kInsertTicket);
      context.RunUnit(kInsertTicket,
                      TicketValues(id, defaulted, status, version, std::move(description)));
      for (std::size_t i = 0; i < slots.size(); ++i) {
        std::string value = slots[i].sourceColumn == kRemarksColumn
                                ? TicketWikiText(context.Markup(),
                                                 texts.Take(tickets, kRemarksApart), tn, "remarks")
                                : CustomValue(slots[i], Read(columns.custom[i]));
        context.RunUnit(kInsertCustomValue,
                        {TBoundValue::Integer(id), TBoundValue::Borrowed(slots[i].name),
                         TBoundValue::Text(std::move(value))});
      }
    });
    Tally(defaulted);
  }

  void ConvertRow() {
    // Texts of the row stay in place until the next row.
    const std::string& tn = Read(columns.tn);
    const std::string& status = Read(columns.status);
    LowerEarliestTime(converted.EarliestTicketTime, Read(columns.origtime));
    const std::string version = VersionRow(Read(columns.version));
    WriteTicket(tn, status, version);
    converted.statuses.Add(status, "");
    // "7 bug new alice Title": the line's room is kept from row to row.
    line = tn;
    for (TColumn column : {columns.type, columns.status, columns.assignedto, columns.title}) {
      line += ' ';
      line += Read(column);
    }
    context.Log().AppendRow(line);
  }
};

}  // namespace

TConvertedTickets ConvertTickets(TConversionContext& context, const TCustomFields& fields,
                                 const TEnumNames& enums, TRunSummary& notes) {
  TSourceTextsApart texts = context.SourceTextsApart("ticket", kLargeTicketTexts);
  TSourceRows tickets = context.SourceQuery(texts.Query());

  const TTicketColumns columns = TicketColumns(tickets, texts, fields);
  tickets.LookUpColumns();
  TTicketStage stage{context, tickets, texts, columns,
                     fields,  enums,   notes, context.TargetSchema().TimeScale(),
                     {},      {},      {}};
  const long long total = tickets.RowCount();
  for (long long row = 1; !tickets.AtEnd(); ++row, tickets.NextRow()) {
    stage.ConvertRow();
    context.Log().Progress("Tickets", row, total);
  }
  const std::string count = std::to_string(total);
  context.Log().Append(
      "Tickets: " + count + " read, " + count + " written with their custom " + "values, " +
      Counted(static_cast<long long>(stage.converted.versionRows.size()), "version", "versions"));
  return std::move(stage.converted);
}
