#pragma once

#include "convert/conversion_settings.h"
#include "convert/log.h"

// One whole conversion: opens both databases, checks and clears the target,
// runs every stage, closes both and logs "Conversion Completed". A failure
// leaves as an exception after both connections have been closed.
void RunConversion(TLog& log, const TConversionSettings& settings);
