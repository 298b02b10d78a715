#include "convert/enums.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "convert/conversion_context.h"
#include "convert/numbers.h"
#include "convert/text_utils.h"

namespace {

const char* const kInsertEnum = "INSERT INTO enum (type, name, value) VALUES (?, ?, ?);";
const char* const kInsertComponent =
    "INSERT INTO component (name, owner, description) VALUES (?, ?, ?);";
const char* const kComponentOwner = "conversion";

// One group of fixed rows, stored together or not at all; each value is its
// position as text.
void WriteFixedGroup(TConversionContext& context, const char* type,
                     std::span<const char* const> names) {
  context.InUnit([&] {
    for (std::size_t position = 1; position <= names.size(); ++position) {
      context.Target().RunStatement(
          kInsertEnum, {TBoundValue::Text(type), TBoundValue::Text(names[position - 1]),
                        TBoundValue::Text(std::to_string(position))});
    }
  });
}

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
                  const std::string& type) {
  const char* enumType = type == "type" ? "ticket_type" : type == "status" ? "status" : nullptr;
  if (enumType != nullptr) {
    const std::string name = enums.Text(columns.name);
    context.RunUnit(kInsertEnum, {TBoundValue::Text(enumType), TBoundValue::Text(name),
                                  TBoundValue::Text(enums.Text(columns.idx))});
    if (type == "status") context.statuses.Add(name, enums.Text(columns.value));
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

const char* NameAtPosition(std::span<const char* const> names, const std::string& text) {
  const std::int64_t position = LooseNumberValue(text).value_or(1);
  const std::int64_t last = static_cast<std::int64_t>(names.size());
  return names[static_cast<std::size_t>(std::clamp<std::int64_t>(position, 1, last) - 1)];
}

}  // namespace

const char* SeverityNameOf(const std::string& sourcePriority) {
  return NameAtPosition(SeverityNames, sourcePriority);
}

const char* PriorityNameOf(const std::string& sourceSeverity) {
  return NameAtPosition(PriorityNames, sourceSeverity);
}

void WriteFixedEnums(TConversionContext& context) {
  WriteFixedGroup(context, "priority", PriorityNames);
  WriteFixedGroup(context, "severity", SeverityNames);
}

void ConvertEnums(TConversionContext& context) {
  TSourceRows enums = context.SourceQuery("SELECT * FROM enums;");
  context.log.Append("Enums: " + std::to_string(enums.RowCount()));
  const TEnumColumns columns = EnumColumns(enums);
  for (; !enums.AtEnd(); enums.NextRow()) {
    const std::string type = enums.Text(columns.type);
    WriteEnumRow(context, enums, columns, type);
    context.log.Append(EnumLogLine(enums, columns));
  }
}
