#pragma once

#include <string>

// The fixed priority and severity names of the target, positions counted
// from 1, one for each of CVSTrac's five levels so that no two levels
// merge. The enumeration stage writes them; the ticket and history stages
// name the source's numbers by them.
inline constexpr const char* PriorityNames[] = {"Critical", "High", "Low", "Trivial", "Negligible"};
inline constexpr const char* SeverityNames[] = {"Easy", "Average", "Hard", "Very Hard", "Hardest"};

// The name that a source priority or severity number selects. CVSTrac's
// priority is Trac's severity and the other way round, so the source
// priority picks from SeverityNames and the source severity from
// PriorityNames. A number outside the table (CVSTrac stores 1 to 5) takes the
// nearest end, so every ticket and every change names a value the target's
// enumerations hold; unreadable text counts as 1.
const char* SeverityNameOf(const std::string& sourcePriority);
const char* PriorityNameOf(const std::string& sourceSeverity);
