#include "convert/custom_fields.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/custom_field_names.h"
#include "convert/side_file.h"
#include "convert/text_utils.h"
#include "convert/trac_ini_value.h"

namespace {

constexpr unsigned kDeclarationsFileMode = 0644;
// Trac's configuration is an INI file; these lines go into it as they are.
const char* const kLineEnd = "\r\n";

// The label as a name: its spaces become underscores.
std::string Underscored(std::string label) {
  std::replace(label.begin(), label.end(), ' ', '_');
  return label;
}

}  // namespace

std::optional<int> LabelSlot(const std::string& name) {
  if (name.size() < 11 || name.compare(0, 5, "extra") != 0 || name.compare(7, 4, "name") != 0) {
    return std::nullopt;
  }
  if (name[5] < '1' || name[5] > '5') return std::nullopt;
  return name[5] - '0';
}

bool IsCustomFieldColumn(std::string_view column) {
  return std::find(std::begin(kCustomFieldColumns), std::end(kCustomFieldColumns), column) !=
         std::end(kCustomFieldColumns);
}

TCustomFields TCustomFields::FromLabels(const std::vector<std::string>& labels) {
  std::vector<TCustomField> fields;
  std::vector<std::string> takenNames;
  for (std::size_t slot = 0; slot < labels.size() && slot < std::size(kCustomFieldColumns);
       ++slot) {
    if (labels[slot].empty()) continue;
    const TTracFieldName field = TracFieldName(Underscored(labels[slot]), takenNames);
    takenNames.push_back(field.name);
    fields.push_back({kCustomFieldColumns[slot], labels[slot], field.name, field.derived});
  }
  return TCustomFields(std::move(fields));
}

const TCustomField* TCustomFields::ForColumn(std::string_view column) const {
  for (const TCustomField& field : fields_) {
    if (field.sourceColumn == column) return &field;
  }
  return nullptr;
}

void ReadCustomFieldLabels(TConversionContext& context) {
  TSourceRows config = context.SourceQuery("SELECT * FROM config;");
  context.customFields = TCustomFields();
  context.log.Append("Config: " + std::to_string(config.RowCount()));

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
  context.customFields = TCustomFields::FromLabels(labels);
  // Each field whose name in Trac is not its label as configured.
  for (const TCustomField& field : context.customFields.All()) {
    const std::string declared = field.derived ? field.name : Underscored(field.configuredLabel);
    if (declared != field.configuredLabel) {
      context.summary.renamedFields.push_back(field.configuredLabel + " -> " + declared);
    }
  }
}

void WriteCustomFieldDeclarations(const TConversionContext& context) {
  // Closed by its destructor when a write fails, holding the complete lines.
  TSideFile file(SideFilePath(context.settings, kDeclarationsFile), kDeclarationsFileMode);
  file.WriteLine("[ticket-custom]", kLineEnd);
  for (const TCustomField& field : context.customFields.All()) {
    if (!field.derived) {
      // The label itself, letter case kept: Trac lowers it as it reads it.
      file.WriteLine(Underscored(field.configuredLabel) + " = text", kLineEnd);
    } else {
      // Trac would show the made-up name; give it the label as configured.
      file.WriteLine(field.name + " = text", kLineEnd);
      file.WriteLine(field.name + ".label = " + TracIniText(field.configuredLabel), kLineEnd);
    }
  }
  file.Close();
}
