#include <cstddef>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/enum_names.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"

namespace {

const char* const kInsertEnum = "INSERT INTO enum (type, name, value) VALUES (?, ?, ?);";
const char* const kInsertComponent =
    "INSERT INTO component (name, owner, description) VALUES (?, ?, ?);";
// CVSTrac names no owner for a subsystem. Trac gives a new ticket the
// component's owner, so any name here would be a user who does not exist.
const char* const kComponentOwner = "";

// One source enums row, as read.
struct TEnumRow {
  std::string type, idx, name, value, color;
};

std::vector<TEnumRow> ReadEnumRows(TConversionContext& context) {
  TSourceRows enums = context.SourceQuery("SELECT * FROM enums;");
  const TColumn type = enums.Column("type"), idx = enums.Column("idx"), name = enums.Column("name"),
                value = enums.Column("value"), color = enums.Column("color");
  enums.LookUpColumns();
  std::vector<TEnumRow> rows;
  for (; !enums.AtEnd(); enums.NextRow()) {
    rows.push_back({enums.Text(type), enums.Text(idx), enums.Text(name), enums.Text(value),
                    enums.Text(color)});
  }
  return rows;
}

// The names of the rows of one type (case significant), from their labels.
TLabelNames NamesOfType(const std::vector<TEnumRow>& rows, const std::string& type) {
  std::vector<TLabelledEntry> entries;
  for (const TEnumRow& row : rows) {
    if (row.type == type) entries.push_back({row.name, row.value});
  }
  return TLabelNames(entries);
}

// The row's columns as read, joined by single spaces; the value unstripped.
std::string EnumLogLine(const TEnumRow& row) {
  return row.type + " " + row.idx + " " + row.name + " " + row.value + " " + row.color;
}

}  // namespace

TEnumNames ConvertEnums(TConversionContext& context) {
  const std::vector<TEnumRow> rows = ReadEnumRows(context);
  TEnumNames names{{}, NamesOfType(rows, "type"), NamesOfType(rows, "subsys")};
  std::size_t type = 0, subsys = 0, statuses = 0;
  for (const TEnumRow& row : rows) {
    if (row.type == "type") {
      context.RunUnit(kInsertEnum,
                      {TBoundValue::Text("ticket_type"),
                       TBoundValue::Text(names.types.Names()[type++]), TBoundValue::Text(row.idx)});
    } else if (row.type == "status") {
      // Trac's queries and workflow go by the status as tickets hold it.
      context.RunUnit(kInsertEnum, {TBoundValue::Text("status"), TBoundValue::Text(row.name),
                                    TBoundValue::Text(row.idx)});
      names.statuses.Add(row.name, row.value);
      ++statuses;
    } else if (row.type == "subsys") {
      const std::string& name = names.components.Names()[subsys++];
      // A component named by its key keeps CVSTrac's words as its description.
      const std::string description = name == row.name ? StripControlChars(row.value) : "";
      context.RunUnit(kInsertComponent,
                      {TBoundValue::Text(name), TBoundValue::Text(kComponentOwner),
                       TBoundValue::Text(description)});
    }
    context.Log().AppendRow(EnumLogLine(row));
  }
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return Counted(static_cast<long long>(n), one, many);
  };
  context.Log().Append("Ticket types, statuses and components: " + std::to_string(rows.size()) +
                       " read, " + count(type, "type", "types") + ", " +
                       count(statuses, "status", "statuses") + " and " +
                       count(subsys, "component", "components") + " written");
  return names;
}
