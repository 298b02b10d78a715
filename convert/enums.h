#pragma once

#include <array>
#include <string>

class TConversionContext;

// Fixed names, positions counted from 1.
inline constexpr auto PriorityNames =
    std::to_array<const char*>({"Critical", "High", "Low", "Trivial"});
inline constexpr auto SeverityNames = std::to_array<const char*>({"Easy", "Average", "Hard"});

// The fixed priority and severity rows of the target's enum table.
void WriteFixedEnums(TConversionContext& context);
// Source ticket types, statuses and subsystems into enum and component.
void ConvertEnums(TConversionContext& context);
// The text without its characters of code 0 to 31.
std::string StripControlChars(const std::string& text);
