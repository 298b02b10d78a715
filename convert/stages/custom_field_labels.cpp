#include <optional>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/custom_field_names.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"

TCustomFields ReadCustomFieldLabels(TConversionContext& context, TRunSummary& notes) {
  TSourceRows config = context.SourceQuery("SELECT * FROM config;");
  context.Log().Append("Config: " + std::to_string(config.RowCount()));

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
  // Each field whose name Trac could not take from its label (every field
  // keeps its label as configured for Trac to show).
  for (const TCustomFieldSlot& field : fields.All()) {
    if (field.derived) notes.renamedFields.push_back(field.configuredLabel + " -> " + field.name);
  }
  return fields;
}
