/*
 * Turns each custom field, in the order All() gives, into trac.ini option pairs: its type, label
 * and form position, then its format and choices where set.
 */
#include "convert/field_declarations.h"

#include "convert/trac_ini_value.h"

std::vector<TIniOption> FieldDeclarations(const TCustomFields& fields) {
  std::vector<TIniOption> options;
  int order = 0;
  for (const TCustomFieldSlot& field : fields.All()) {
    options.push_back({field.name, field.type});
    // CVSTrac's own label: Trac would otherwise show the name capitalised.
    options.push_back({field.name + ".label", TracIniText(field.configuredLabel)});
    // Positions count from 1, so the third field gets "3".
    options.push_back({field.name + ".order", std::to_string(++order)});
    if (field.wiki) options.push_back({field.name + ".format", "wiki"});
    if (!field.options.empty()) {
      std::string joined;
      // Each choice gets a leading "|", so choices {"a", "b"} give "|a|b".
      for (const std::string& option : field.options) joined += "|" + option;
      options.push_back({field.name + ".options", joined});
    }
  }
  return options;
}
