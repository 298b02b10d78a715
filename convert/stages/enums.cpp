#include <string>

#include "convert/conversion_context.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"

namespace {

const char* const kInsertEnum = "INSERT INTO enum (type, name, value) VALUES (?, ?, ?);";
const char* const kInsertComponent =
    "INSERT INTO component (name, owner, description) VALUES (?, ?, ?);";
// CVSTrac names no owner for a subsystem. Trac gives a new ticket the
// component's owner, so any name here would be a user who does not exist.
const char* const kComponentOwner = "";

// The columns of the source enums query. Each is looked up as it is first
// needed, so a missing one stops the run exactly there.
struct TEnumColumns {
  TColumn type, idx, name, value, color;
};

TEnumColumns EnumColumns(TSourceRows& enums) {
  return {enums.Column("type"), enums.Column("idx"), enums.Column("name"), enums.Column("value"),
          enums.Column("color")};
}

// The target row of one source enums row, if its type is one of the three
// the target knows (case significant).
void WriteEnumRow(TConversionContext& context, TSourceRows& enums, const TEnumColumns& columns,
                  const std::string& type, TStatusList& statuses) {
  const char* enumType = type == "type" ? "ticket_type" : type == "status" ? "status" : nullptr;
  if (enumType != nullptr) {
    const std::string name = enums.Text(columns.name);
    context.RunUnit(kInsertEnum, {TBoundValue::Text(enumType), TBoundValue::Text(name),
                                  TBoundValue::Text(enums.Text(columns.idx))});
    if (type == "status") statuses.Add(name, enums.Text(columns.value));
  } else if (type == "subsys") {
    const std::string name = enums.Text(columns.name);
    context.RunUnit(kInsertComponent,
                    {TBoundValue::Text(name), TBoundValue::Text(kComponentOwner),
                     TBoundValue::Text(StripControlChars(enums.Text(columns.value)))});
  }
}

// The row's columns as read, joined by single spaces; the value unstripped.
std::string EnumLogLine(TSourceRows& enums, const TEnumColumns& columns) {
  std::string line = enums.Text(columns.type);
  for (TColumn column : {columns.idx, columns.name, columns.value, columns.color}) {
    line += " " + enums.Text(column);
  }
  return line;
}

}  // namespace

TStatusList ConvertEnums(TConversionContext& context) {
  TSourceRows enums = context.SourceQuery("SELECT * FROM enums;");
  context.Log().Append("Enums: " + std::to_string(enums.RowCount()));
  TStatusList statuses;
  const TEnumColumns columns = EnumColumns(enums);
  for (; !enums.AtEnd(); enums.NextRow()) {
    const std::string type = enums.Text(columns.type);
    WriteEnumRow(context, enums, columns, type, statuses);
    context.Log().Append(EnumLogLine(enums, columns));
  }
  return statuses;
}
