#pragma once

#include <array>
#include <string>

class TConversionContext;

// Fixed names, positions counted from 1.
inline constexpr auto PriorityNames =
    std::to_array<const char*>({"Critical", "High", "Low", "Trivial"});
inline constexpr auto SeverityNames = std::to_array<const char*>({"Easy", "Average", "Hard"});

// The name that a source priority or severity number selects. CVSTrac's
// priority is Trac's severity and the other way round, so the source
// priority picks from SeverityNames and the source severity from
// PriorityNames. A number outside the table (CVSTrac stores 1 to 5) takes the
// nearest end, so every ticket and every change names a value the target's
// enumerations hold; unreadable text counts as 1.
const char* SeverityNameOf(const std::string& sourcePriority);
const char* PriorityNameOf(const std::string& sourceSeverity);

// The fixed priority and severity rows of the target's enum table.
void WriteFixedEnums(TConversionContext& context);
// Source ticket types, statuses and subsystems into enum and component.
void ConvertEnums(TConversionContext& context);
