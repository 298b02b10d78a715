#include "convert/enums.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "convert/conversion_context.h"

const std::array<const char*, 4> PriorityNames{"Critical", "High", "Low", "Trivial"};
const std::array<const char*, 3> SeverityNames{"Easy", "Average", "Hard"};

namespace {

const char* const kInsertEnum = "INSERT INTO enum (type, name, value) VALUES (?, ?, ?);";
const char* const kInsertComponent =
    "INSERT INTO component (name, owner, description) VALUES (?, ?, ?);";
const char* const kComponentOwner = "conversion";

// One group of fixed rows, stored together or not at all; each value is its
// position as text.
template <std::size_t N>
void WriteFixedGroup(TSQLiteDatabase& target, const char* type,
                     const std::array<const char*, N>& names) {
  target.OpenTransaction();
  for (std::size_t position = 1; position <= N; ++position) {
    target.RunStatement(kInsertEnum, {TBoundValue::Text(type), TBoundValue::Text(names[position - 1]),
                                      TBoundValue::Text(std::to_string(position))});
  }
  target.CommitTransaction();
}

// The target row of one source enums row, if its type is one of the three
// the target knows (case significant). Columns are looked up as each is
// needed, so a missing one stops the run exactly there.
void WriteEnumRow(TConversionContext& context, const TSQLiteTable& enums,
                  const std::string& type) {
  const auto read = [&](const char* column) {
    return context.SourceText(enums, enums.ColumnIndex(column));
  };
  const char* enumType = type == "type" ? "ticket_type" : type == "status" ? "status" : nullptr;
  if (enumType != nullptr) {
    const std::string name = read("name");
    RunInOwnTransaction(context.Target(), kInsertEnum,
                        {TBoundValue::Text(enumType), TBoundValue::Text(name),
                         TBoundValue::Text(read("idx"))});
  } else if (type == "subsys") {
    const std::string name = read("name");
    RunInOwnTransaction(context.Target(), kInsertComponent,
                        {TBoundValue::Text(name), TBoundValue::Text(kComponentOwner),
                         TBoundValue::Text(StripControlChars(read("value")))});
  }
}

// The row's columns as read, joined by single spaces; the value unstripped.
std::string EnumLogLine(TConversionContext& context, const TSQLiteTable& enums) {
  std::string line = context.SourceText(enums, enums.ColumnIndex("type"));
  for (const char* column : {"idx", "name", "value", "color"}) {
    line += " " + context.SourceText(enums, enums.ColumnIndex(column));
  }
  return line;
}

}  // namespace

void WriteFixedEnums(TConversionContext& context) {
  WriteFixedGroup(context.Target(), "priority", PriorityNames);
  WriteFixedGroup(context.Target(), "severity", SeverityNames);
}

void ConvertEnums(TConversionContext& context) {
  TSQLiteTable enums = context.Source().RunQuery("SELECT * FROM enums;");
  context.log.Append("Enums: " + std::to_string(enums.RowCount()));
  for (int row = 0; row < enums.RowCount(); ++row, enums.NextRow()) {
    const std::string type = context.SourceText(enums, enums.ColumnIndex("type"));
    WriteEnumRow(context, enums, type);
    context.log.Append(EnumLogLine(context, enums));
  }
}

std::string StripControlChars(const std::string& text) {
  std::string stripped = text;
  stripped.erase(std::remove_if(stripped.begin(), stripped.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 32; }),
                 stripped.end());
  return stripped;
}
