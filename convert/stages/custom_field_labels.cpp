#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/custom_field_names.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"
#include "convert/trac_ini_value.h"

namespace {

// Trac keeps a select field's options in one value, separated by "|".
bool CanBeOption(const std::string& name) {
  return !name.empty() && name.find('|') == std::string::npos && IsTracIniValue(name);
}

bool CanNameChoice(const std::string& label) { return label.find('|') == std::string::npos; }

struct TChoiceRow {
  std::int64_t idx;
  TLabelledEntry entry;
};

// CVSTrac's choices of each custom column (enums rows of type "extra1" to
// "extra5"), in the order CVSTrac lists them: by idx, then as stored.
std::map<std::string, std::vector<TLabelledEntry>> ReadChoices(TConversionContext& context) {
  TSourceRows enums = context.SourceQuery("SELECT * FROM enums;");
  const TColumn type = enums.Column("type"), idx = enums.Column("idx"), name = enums.Column("name"),
                value = enums.Column("value");
  std::map<std::string, std::vector<TChoiceRow>> rows;
  for (; !enums.AtEnd(); enums.NextRow()) {
    const std::string& column = enums.Text(type);
    if (!IsCustomFieldColumn(column)) continue;
    const std::int64_t order = LooseNumberValue(enums.Text(idx)).value_or(0);
    rows[column].push_back({order, {enums.Text(name), enums.Text(value)}});
  }
  std::map<std::string, std::vector<TLabelledEntry>> choices;
  for (auto& [column, list] : rows) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TChoiceRow& a, const TChoiceRow& b) { return a.idx < b.idx; });
    for (const TChoiceRow& row : list) choices[column].push_back(row.entry);
  }
  return choices;
}

// The options of each field that has choices: the choices' names, then every
// other value a ticket holds, so that no ticket's value is lost.
void MakeSelectFields(TConversionContext& context, TCustomFields& fields) {
  std::map<std::string, TLabelNames> names;
  std::map<std::string, std::vector<std::string>> options;
  for (const auto& [column, entries] : ReadChoices(context)) {
    if (fields.ForColumn(column) == nullptr) continue;
    names[column] = TLabelNames(entries, CanNameChoice);
    for (const std::string& name : names[column].Names()) {
      if (CanBeOption(name)) options[column].push_back(name);
    }
  }
  if (names.empty()) return;
  TSourceRows tickets = context.SourceQuery("SELECT * FROM ticket;");
  std::map<std::string, TColumn> columns;
  for (const auto& [column, choices] : names) columns[column] = tickets.Column(column);
  for (; !tickets.AtEnd(); tickets.NextRow()) {
    for (const auto& [column, handle] : columns) {
      const std::string& name = names[column].NameOf(tickets.Text(handle));
      std::vector<std::string>& list = options[column];
      if (CanBeOption(name) && std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(name);
      }
    }
  }
  for (auto& [column, choices] : names) {
    if (!options[column].empty()) {
      fields.SetChoices(column, std::move(choices), std::move(options[column]));
    }
  }
}

}  // namespace

TCustomFields ReadCustomFieldLabels(TConversionContext& context, TRunSummary& notes) {
  TSourceRows config = context.SourceQuery("SELECT * FROM config;");

  const TColumn nameColumn = config.Column("name");
  const TColumn valueColumn = config.Column("value");
  std::vector<std::string> labels(std::size(kCustomFieldColumns));
  for (; !config.AtEnd(); config.NextRow()) {
    const std::string& name = config.Text(nameColumn);
    const std::string& value = config.Text(valueColumn);
    // A later row of the same slot wins, even with an empty value.
    if (const std::optional<int> slot = LabelSlot(name)) {
      labels[static_cast<std::size_t>(*slot - 1)] = Trim(value);
    }
  }
  TCustomFields fields = TCustomFields::FromLabels(labels);
  MakeSelectFields(context, fields);
  context.Log().Append(
      "Custom ticket fields: " + Counted(config.RowCount(), "setting", "settings") + " read, " +
      Counted(static_cast<long long>(fields.All().size()), "field", "fields") + " labelled");
  // Each field whose name Trac could not take from its label (every field
  // keeps its label as configured for Trac to show).
  for (const TCustomFieldSlot& field : fields.All()) {
    if (field.derived) notes.renamedFields.push_back(field.configuredLabel + " -> " + field.name);
  }
  return fields;
}
