/*
 * Maps a source priority or severity number to a name by position in the fixed name tables.
 */
#include "convert/fixed_enums.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "convert/numbers.h"

namespace {

const char* NameAtPosition(std::span<const char* const> names, const std::string& text) {
  const std::int64_t position = LooseNumberValue(text).value_or(1);
  const std::int64_t last = static_cast<std::int64_t>(names.size());
  // The position is clamped into 1 to the table's size before indexing, so with five names "7"
  // picks the fifth and "0" the first.
  return names[static_cast<std::size_t>(std::clamp<std::int64_t>(position, 1, last) - 1)];
}

}  // namespace

const char* SeverityNameOf(const std::string& sourcePriority) {
  return NameAtPosition(SeverityNames, sourcePriority);
}

const char* PriorityNameOf(const std::string& sourceSeverity) {
  return NameAtPosition(PriorityNames, sourceSeverity);
}
