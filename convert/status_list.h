#pragma once

#include <string>
#include <unordered_set>
#include <vector>

// The ticket statuses of the converted project, each once, in the order in
// which the run first meets them: CVSTrac's status enumeration, then any
// other status a ticket holds. The workflow of the trac-admin commands is
// made from it.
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
