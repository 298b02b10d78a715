#include "convert/label_names.h"

#include <cstddef>
#include <map>

#include "convert/text_utils.h"

namespace {

// Which entries go by their label: a label two entries share names neither,
// and a label that is another entry's key, where that entry goes by its key,
// gives way to it, until no two names are alike.
std::vector<bool> ByLabel(const std::vector<TLabelledEntry>& entries,
                          const std::vector<std::string>& labels,
                          bool (*usable)(const std::string&)) {
  std::map<std::string, int> uses;
  for (const std::string& label : labels) ++uses[label];
  std::vector<bool> byLabel(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    byLabel[i] =
        !labels[i].empty() && uses[labels[i]] == 1 && (usable == nullptr || usable(labels[i]));
  }
  for (bool changed = true; changed;) {
    changed = false;
    std::map<std::string, int> keyNames;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!byLabel[i]) ++keyNames[entries[i].key];
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (byLabel[i] && keyNames.count(labels[i]) > 0) {
        byLabel[i] = false;
        changed = true;
      }
    }
  }
  return byLabel;
}

}  // namespace

TLabelNames::TLabelNames(const std::vector<TLabelledEntry>& entries,
                         bool (*usable)(const std::string&)) {
  std::vector<std::string> labels;
  for (const TLabelledEntry& entry : entries) labels.push_back(SingleLineName(entry.label));
  const std::vector<bool> byLabel = ByLabel(entries, labels, usable);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    names_.push_back(byLabel[i] ? labels[i] : entries[i].key);
    byKey_.emplace(entries[i].key, names_.back());
  }
}

const std::string& TLabelNames::NameOf(const std::string& key) const {
  const auto found = byKey_.find(key);
  return found != byKey_.end() ? found->second : key;
}
