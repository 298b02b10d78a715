#pragma once

#include <array>
#include <string>

class TConversionContext;

// Fixed names, positions counted from 1.
extern const std::array<const char*, 4> PriorityNames;
extern const std::array<const char*, 3> SeverityNames;

// The fixed priority and severity rows of the target's enum table.
void WriteFixedEnums(TConversionContext& context);
// Source ticket types, statuses and subsystems into enum and component.
void ConvertEnums(TConversionContext& context);
// The text without its characters of code 0 to 31.
std::string StripControlChars(const std::string& text);
