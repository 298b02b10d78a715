#pragma once

#include "convert/conversion_settings.h"
#include "convert/log.h"
#include "convert/run_summary.h"

// One whole conversion: opens both databases, checks and clears the target,
// runs every stage, closes both and logs "Conversion Completed". A failure
// leaves as an exception after both connections have been closed. A dry run
// (settings.DryRun) does all of it on a copy of the target in memory, with
// the side files kept in memory too, so that nothing reaches the disk even
// when the process is killed; a failure of its own machinery leaves as
// EDryRunError.
// `summary`, when given, receives what the run noted on its way, also when
// it stops.
void RunConversion(TLog& log, const TConversionSettings& settings, TRunSummary* summary = nullptr);
