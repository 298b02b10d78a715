/*
 * Packs the bound values of a unit's statements into one byte string and reads them back. Add
 * appends each value behind a one-byte tag and records in a TQueuedStatement how many values
 * belong to that statement. Unpack walks the buffer in statement order using those counts, so it
 * depends on the buffer holding exactly what Add wrote. Clear empties the unit for reuse.
 */
#include "convert/queued_unit.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// A value starts with its kind; an integer's 8 bytes follow, or a text's
// length (8 bytes) and its bytes.
constexpr char kIntegerTag = 'i';
constexpr char kTextTag = 't';

template <typename T>
void AppendRaw(std::string& buffer, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  buffer.append(bytes, sizeof(T));
}

template <typename T>
T ReadRaw(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  at += sizeof(T);
  return value;
}

}  // namespace

void TQueuedUnit::Add(const std::string* sql, std::span<const TBoundValue> statementValues) {
  // The size before this statement is kept so that a throw from an append or from push_back can
  // cut off the values packed so far.
  const std::size_t packedBefore = values.size();
  try {
    for (const TBoundValue& value : statementValues) {
      if (value.kind() == TBoundValue::Kind::Text) {
        const std::string_view text = value.text();
        values += kTextTag;
        AppendRaw<std::uint64_t>(values, text.size());
        values.append(text);
      } else {
        values += kIntegerTag;
        AppendRaw<std::int64_t>(values, value.integer());
      }
    }
    statements.push_back({sql, statementValues.size()});
  } catch (...) {
    values.resize(packedBefore);  // as it was: a failed Add adds nothing
    throw;
  }
  // Recomputed from the whole unit after each Add rather than accumulated, so it always matches
  // what the unit holds.
  bytes = sizeof(TQueuedUnit) + statements.size() * sizeof(TQueuedStatement) + values.size();
}

void TQueuedUnit::Clear() {
  statements.clear();
  values.clear();
  commit = false;
  bytes = 0;
}

void TQueuedUnit::Unpack(std::vector<TBoundValue>& out) const {
  const char* at = values.data();
  for (const TQueuedStatement& statement : statements) {
    for (std::size_t i = 0; i < statement.values; ++i) {
      // Any tag other than the text tag is read as an integer, which holds because Add writes only
      // these two.
      if (*at++ == kTextTag) {
        const auto size = static_cast<std::size_t>(ReadRaw<std::uint64_t>(at));
        // The view points into `values`, so a later Add or Clear on this unit leaves it dangling.
        out.push_back(TBoundValue::View(std::string_view(at, size)));
        at += size;
      } else {
        out.push_back(TBoundValue::Integer(ReadRaw<std::int64_t>(at)));
      }
    }
  }
}
