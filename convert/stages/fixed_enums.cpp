/*
 * Writes the fixed priority and severity names into the target's enum table, one group per kind,
 * then logs how many of each were written.
 */
#include "convert/fixed_enums.h"

#include <cstddef>
#include <iterator>
#include <span>
#include <string>

#include "convert/conversion_context.h"
#include "convert/stages/stages.h"

namespace {

const char* const kInsertEnum = "INSERT INTO enum (type, name, value) VALUES (?, ?, ?);";

// One group of fixed rows, stored together or not at all; each value is its
// position as text.
void WriteFixedGroup(TConversionContext& context, const char* type,
                     std::span<const char* const> names) {
  context.InUnit([&] {
    // Positions count from 1, so with three names the values are "1", "2" and "3" and
    // names[position - 1] picks each name in turn.
    for (std::size_t position = 1; position <= names.size(); ++position) {
      context.RunUnit(kInsertEnum, {TBoundValue::Text(type), TBoundValue::Text(names[position - 1]),
                                    TBoundValue::Text(std::to_string(position))});
    }
  });
}

}  // namespace

void WriteFixedEnums(TConversionContext& context) {
  WriteFixedGroup(context, "priority", PriorityNames);
  WriteFixedGroup(context, "severity", SeverityNames);
  // The counts come from the sizes of the name lists, not from rows read back from the target.
  context.Log().Append("Priorities and severities: " + std::to_string(std::size(PriorityNames)) +
                       " priorities and " + std::to_string(std::size(SeverityNames)) +
                       " severities written");
}
