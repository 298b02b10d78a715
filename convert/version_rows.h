#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

// The version rows that the tickets named. A version name is compared on one
// line, without the blanks around it and with the letters A to Z folded; a
// row is spelt as the first ticket spelt its name. The ticket stage makes
// the rows, and the ticket history spells its version values by them.
class TVersionRows {
 public:
  struct TAdded {
    const std::string& row;  // the spelling of the row the name belongs to
    bool isNew;              // the name made the row
  };
  // `name` (on one line and not empty) as a row: a new one, or the row
  // already made for that name.
  TAdded Add(const std::string& name);

  // The spelling of the row that `value` names, or `value` as it is when it
  // names none.
  std::string SpellingOf(const std::string& value) const;

  std::size_t size() const { return rows_.size(); }

 private:
  std::unordered_map<std::string, std::string> rows_;  // by name folded
};
