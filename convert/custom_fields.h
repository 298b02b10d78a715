#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TConversionContext;

// The source ticket columns that hold the custom field values, slot 1 to 5.
inline constexpr const char* kCustomFieldColumns[] = {"extra1", "extra2", "extra3", "extra4",
                                                      "extra5"};

// Whether `column` is one of kCustomFieldColumns (case significant).
bool IsCustomFieldColumn(std::string_view column);

// One custom ticket field, as the source's configuration labels a slot.
struct TCustomField {
  std::string sourceColumn;     // one of kCustomFieldColumns
  std::string configuredLabel;  // trimmed, spaces kept; never empty
  std::string name;             // the field's name in Trac, lower case
  // The label could not serve as the name, so the name was made from it and
  // the declaration carries the label apart.
  bool derived = false;
};

// The custom ticket fields of one run, in slot order; a slot without a label
// has no field. Made as a whole once, by ReadCustomFieldLabels; the stages
// after it only read it.
class TCustomFields {
 public:
  TCustomFields() = default;
  explicit TCustomFields(std::vector<TCustomField> fields) : fields_(std::move(fields)) {}

  // The fields of slots 1 to 5 from their labels as configured (trimmed); an
  // empty label gives no field. Each field is named as Trac will take it.
  static TCustomFields FromLabels(const std::vector<std::string>& labels);

  const std::vector<TCustomField>& All() const { return fields_; }
  // The field whose values `column` holds, or null when that slot has none.
  const TCustomField* ForColumn(std::string_view column) const;

 private:
  std::vector<TCustomField> fields_;
};

// The [ticket-custom] section for the operator, in the current directory.
inline constexpr char kDeclarationsFile[] = "Trac.ini.custom";

// The slot (1 to 5) whose label a config row names: "extra", the slot's
// digit, any one character, then "name"; case significant, anything after
// the eleventh character unexamined. Empty for any other row.
std::optional<int> LabelSlot(const std::string& name);

// Reads the labels of the custom ticket fields from the source "config" table
// into context.customFields.
void ReadCustomFieldLabels(TConversionContext& context);
// Writes "Trac.ini.custom", the [ticket-custom] section declaring them.
void WriteCustomFieldDeclarations(const TConversionContext& context);
