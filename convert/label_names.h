#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The names under which Trac lists CVSTrac's keyed entries: ticket types,
// subsystems (Trac's components) and the choices of a custom field. CVSTrac
// stores an entry's key in each ticket and shows its label; Trac stores and
// shows one name. So an entry is named by its label, made one line, where
// that is not empty, may serve (see the constructor) and is the name of no
// other entry of the list; by its key otherwise.
struct TLabelledEntry {
  std::string key;
  std::string label;
};

class TLabelNames {
 public:
  TLabelNames() = default;
  // `entries` in CVSTrac's order. `usable`, when given, refuses labels that
  // cannot serve as names (a choice may not hold Trac's separator).
  explicit TLabelNames(const std::vector<TLabelledEntry>& entries,
                       bool (*usable)(const std::string& label) = nullptr);

  // The name of the entry keyed `key`, the first one of that key; a key of
  // no entry is its own name, as a ticket holding it shows it.
  const std::string& NameOf(const std::string& key) const;
  // The name of each entry, in the entries' order.
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::string> byKey_;
};
