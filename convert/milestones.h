#pragma once

class TConversionContext;

// Release and milestone check-ins of the source "chng" table into milestones.
void ConvertMilestones(TConversionContext& context);
