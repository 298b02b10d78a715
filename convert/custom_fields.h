#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/label_names.h"

// The custom ticket fields of one run: CVSTrac has five slots, the ticket
// columns extra1 to extra5, and its configuration labels some of them; its
// remarks and the ticket a ticket was derived from have no field of their
// own in Trac and become custom fields too. The custom field stage makes
// them once; the stages after it only read them.

// The source ticket columns that hold the custom field values, slot 1 to 5.
inline constexpr const char* kCustomFieldColumns[] = {"extra1", "extra2", "extra3", "extra4",
                                                      "extra5"};

// Whether `column` is one of kCustomFieldColumns (case significant).
bool IsCustomFieldColumn(std::string_view column);

// The source ticket columns of the remarks and of the parent ticket.
inline constexpr const char* kRemarksColumn = "remarks";
inline constexpr const char* kDerivedFromColumn = "derivedfrom";

// One labelled slot, or the remarks or the parent, and the field Trac makes
// of it.
struct TCustomFieldSlot {
  std::string sourceColumn;     // one of kCustomFieldColumns, kRemarksColumn, kDerivedFromColumn
  std::string configuredLabel;  // trimmed, spaces kept; never empty
  std::string name;             // the field's name in Trac, lower case
  // The label could not serve as the name, so the name was made from it.
  bool derived = false;
  const char* type = "text";  // "text", "textarea" or "select"
  bool wiki = false;          // shown as wiki text (format = wiki)
  // A select field's CVSTrac choices, by which its values are named, and
  // the options Trac offers: none first, then the choices in CVSTrac's
  // order, then other values tickets hold.
  TLabelNames choices;
  std::vector<std::string> options;
};

// The labelled slots in slot order; a slot without a label has no field.
class TCustomFields {
 public:
  TCustomFields() = default;
  explicit TCustomFields(std::vector<TCustomFieldSlot> fields) : fields_(std::move(fields)) {}

  // The fields of slots 1 to 5 from their labels as configured (trimmed); an
  // empty label gives no field. Then the remarks and the parent ticket, as
  // wiki text. Each field is named as Trac will take it, the ones before it
  // keeping theirs.
  static TCustomFields FromLabels(const std::vector<std::string>& labels);

  const std::vector<TCustomFieldSlot>& All() const { return fields_; }
  // Makes the field of `column` a select field.
  void SetChoices(std::string_view column, TLabelNames choices, std::vector<std::string> options);
  // The field whose values `column` holds, or null when that slot has none.
  const TCustomFieldSlot* ForColumn(std::string_view column) const;

 private:
  std::vector<TCustomFieldSlot> fields_;
};

// A label as a name: its spaces become underscores.
std::string Underscored(std::string label);
