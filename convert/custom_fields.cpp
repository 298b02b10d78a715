#include "convert/custom_fields.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/custom_field_names.h"
#include "convert/side_file.h"
#include "convert/text_utils.h"

namespace {

const char* const kDeclarationsFile = "Trac.ini.custom";
constexpr unsigned kDeclarationsFileMode = 0644;
// Trac's configuration is an INI file; these lines go into it as they are.
const char* const kLineEnd = "\r\n";

// The slot (1 to 5) whose label a config row names: "extra", the slot's
// digit, any one character, then "name"; case significant, anything after
// the eleventh character unexamined. Empty for any other row.
std::optional<int> LabelSlot(const std::string& name) {
  if (name.size() < 11 || name.compare(0, 5, "extra") != 0 || name.compare(7, 4, "name") != 0) {
    return std::nullopt;
  }
  if (name[5] < '1' || name[5] > '5') return std::nullopt;
  return name[5] - '0';
}

// The label as the value of an INI line: a line break or other control
// character inside it would end the line and let the rest of the label be
// read as further configuration, so each becomes a space.
std::string LabelLineValue(std::string label) {
  std::replace_if(
      label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
  return label;
}

}  // namespace

void ReadCustomFieldLabels(TConversionContext& context) {
  TSQLiteTable config = context.Source().RunQuery("SELECT * FROM config;");
  for (TCustomFieldSlot& slot : context.CustomFieldSlot) slot = TCustomFieldSlot{};
  context.log.Append("Config: " + std::to_string(config.RowCount()));

  for (int row = 0; row < config.RowCount(); ++row, config.NextRow()) {
    const int nameColumn = config.ColumnIndex("name");
    const int valueColumn = config.ColumnIndex("value");
    const std::string name = context.SourceText(config, nameColumn);
    const std::string value = context.SourceText(config, valueColumn);
    // A later row of the same slot wins, even with an empty value.
    if (const std::optional<int> slot = LabelSlot(name)) {
      TCustomFieldSlot& target = context.CustomFieldSlot[static_cast<std::size_t>(*slot - 1)];
      target.label = Trim(value);
      target.configuredLabel = target.label;
    }
  }
}

void WriteCustomFieldDeclarations(TConversionContext& context) {
  // Closed by its destructor when a write fails, holding the complete lines.
  TSideFile file(kDeclarationsFile, kDeclarationsFileMode);
  file.WriteLine("[ticket-custom]", kLineEnd);

  std::vector<std::string> takenNames;
  for (TCustomFieldSlot& slot : context.CustomFieldSlot) {
    if (slot.label.empty()) continue;
    std::replace(slot.label.begin(), slot.label.end(), ' ', '_');
    const TTracFieldName field = TracFieldName(slot.label, takenNames);
    slot.fieldName = field.name;
    takenNames.push_back(field.name);
    if (!field.derived) {
      file.WriteLine(slot.label + " = text", kLineEnd);
    } else {
      // Trac would show the made-up name; give it the label as configured.
      file.WriteLine(field.name + " = text", kLineEnd);
      file.WriteLine(field.name + ".label = " + LabelLineValue(slot.configuredLabel), kLineEnd);
    }
  }
  file.Close();
}
