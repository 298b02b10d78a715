#pragma once

#include <string>
#include <unordered_set>
#include <vector>

// Ticket statuses, each once, in the order in which they were first met:
// the enumeration stage lists CVSTrac's status enumeration, the ticket stage
// every status a ticket holds. The workflow of the trac-admin commands is
// made from the two joined.
struct TStatus {
  std::string name;
  std::string description;  // CVSTrac's words for it; empty when it has none
};

class TStatusList {
 public:
  // A name already listed keeps its first description.
  void Add(const std::string& name, const std::string& description) {
    if (names_.insert(name).second) items_.push_back({name, description});
  }
  const std::vector<TStatus>& items() const { return items_; }

 private:
  std::vector<TStatus> items_;
  std::unordered_set<std::string> names_;
};

// The statuses of `first`, then those of `then` that it does not list.
inline TStatusList Joined(TStatusList first, const TStatusList& then) {
  for (const TStatus& status : then.items()) first.Add(status.name, status.description);
  return first;
}
