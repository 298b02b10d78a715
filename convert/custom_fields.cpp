/*
 * Builds the run's custom fields and finds them by source column. FromLabels names the labelled
 * slots first, then the remarks and parent fields, each name checked against the names before it.
 * SetChoices later makes a field a select field, and ForColumn returns the first field whose
 * source column matches.
 */
#include "convert/custom_fields.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "convert/custom_field_names.h"

bool IsCustomFieldColumn(std::string_view column) {
  return std::find(std::begin(kCustomFieldColumns), std::end(kCustomFieldColumns), column) !=
         std::end(kCustomFieldColumns);
}

std::string Underscored(std::string label) {
  std::replace(label.begin(), label.end(), ' ', '_');
  return label;
}

TCustomFields TCustomFields::FromLabels(const std::vector<std::string>& labels) {
  std::vector<TCustomFieldSlot> fields;
  std::vector<std::string> takenNames;
  // Labels past the fifth are ignored, and a shorter list leaves the later slots without fields.
  for (std::size_t slot = 0; slot < labels.size() && slot < std::size(kCustomFieldColumns);
       ++slot) {
    if (labels[slot].empty()) continue;
    const TTracFieldName field = TracFieldName(Underscored(labels[slot]), takenNames);
    // Each name is taken before the next field is named, so the labels "Area" and "area" become
    // "area" and "area_2".
    takenNames.push_back(field.name);
    fields.push_back({kCustomFieldColumns[slot],
                      labels[slot],
                      field.name,
                      field.derived,
                      "text",
                      false,
                      {},
                      {}});
  }
  const auto addOwn = [&](const char* column, const char* label, const char* type) {
    // Named from the column and after the slots: a slot labelled "Remarks" keeps "remarks", and
    // the remarks field becomes "remarks_2".
    const TTracFieldName field = TracFieldName(column, takenNames);
    takenNames.push_back(field.name);
    fields.push_back({column, label, field.name, field.derived, type, true, {}, {}});
  };
  addOwn(kRemarksColumn, "Remarks", "textarea");
  addOwn(kDerivedFromColumn, "Derived From", "text");
  return TCustomFields(std::move(fields));
}

void TCustomFields::SetChoices(std::string_view column, TLabelNames choices,
                               std::vector<std::string> options) {
  // Every field with that column changes; when none has it, nothing happens.
  for (TCustomFieldSlot& field : fields_) {
    if (field.sourceColumn != column) continue;
    field.type = "select";
    field.choices = std::move(choices);
    field.options = std::move(options);
  }
}

const TCustomFieldSlot* TCustomFields::ForColumn(std::string_view column) const {
  for (const TCustomFieldSlot& field : fields_) {
    if (field.sourceColumn == column) return &field;
  }
  return nullptr;
}
