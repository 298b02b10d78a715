#pragma once

#include <optional>
#include <string>
#include <vector>

// How the source's configuration names the custom fields, and how Trac
// takes their names.

// The slot (1 to 5) whose label a config row names: "extra", the slot's
// digit, any one character, then "name"; case significant, anything after
// the eleventh character unexamined. Empty for any other row.
std::optional<int> LabelSlot(const std::string& name);

// The name under which Trac takes a custom ticket field. Trac accepts a
// field only when its lower-cased name matches ^[a-z][a-z0-9_]+$ and is none
// of its reserved or standard field names; it ignores any other field with
// all of its values.
struct TTracFieldName {
  std::string name;  // lower case
  // The label could not serve as the name as it is, so the name was made
  // from it and the declaration has to carry the label apart.
  bool derived = false;
};

// `label` is a field's label with spaces already turned into underscores, in
// UTF-8; `taken` holds the names of the fields declared before it.
// A label whose lower-cased form Trac accepts and no earlier field has is
// the name. Otherwise the name is derived: A to Z lowered, a to z, digits and
// underscores kept, every other character (not byte) an underscore; "custom_"
// in front when that starts with no letter, is shorter than two characters
// or is reserved; then "_2", "_3", ... behind while an earlier field has it.
TTracFieldName TracFieldName(const std::string& label, const std::vector<std::string>& taken);
