/*
 * Rows are keyed by the name lower-cased; try_emplace keeps the first spelling added, and
 * SpellingOf puts a value on one line before the same lookup.
 */
#include "convert/version_rows.h"

#include "convert/text_utils.h"
#include "db/ascii_case.h"

TVersionRows::TAdded TVersionRows::Add(const std::string& name) {
  const auto [entry, isNew] = rows_.try_emplace(AsciiLower(name), name);
  return {entry->second, isNew};
}

std::string TVersionRows::SpellingOf(const std::string& value) const {
  const auto row = rows_.find(AsciiLower(SingleLineName(value)));
  return row != rows_.end() ? row->second : value;
}
