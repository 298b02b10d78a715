#pragma once

#include "convert/label_names.h"
#include "convert/status_list.h"

// What the enumeration stage hands on: CVSTrac's statuses with their
// descriptions, and the names Trac gets for its ticket types and
// subsystems, by which the tickets and their history name them too.
struct TEnumNames {
  TStatusList statuses;
  TLabelNames types;
  TLabelNames components;
};
