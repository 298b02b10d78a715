#pragma once

#include <string>
#include <vector>

#include "convert/custom_fields.h"

// The [ticket-custom] options that declare the custom fields of a run, the
// one source of both "Trac.ini.custom" and the declarations of
// "trac-admin.commands", so the two always say the same.
struct TIniOption {
  std::string option;  // "name" or "name.attribute"
  std::string value;   // one that trac.ini holds as it is (IsTracIniValue)
};

// Per field, in the fields' order: its type, its label as configured, its
// place in the ticket form and, where they apply, its format, choices and
// default choice.
std::vector<TIniOption> FieldDeclarations(const TCustomFields& fields);
