/*
 * Turns a custom field's label into a name Trac accepts. TracFieldName keeps the lowered label
 * when it fits the pattern, is not reserved and is not taken. Otherwise DerivedName maps each
 * character to a name character or an underscore, prefixes "custom_" where needed, and numbers the
 * name past those already taken. LabelSlot reads the slot digit out of a config row's name.
 */
#include "convert/custom_field_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "db/ascii_case.h"

namespace {

// Names Trac keeps for its own query arguments and standard ticket fields.
constexpr std::string_view kReservedNames[] = {
    "report",   "order",     "desc",        "group",      "groupdesc", "col",
    "row",      "format",    "max",         "page",       "verbose",   "comment",
    "or",       "id",        "time",        "changetime", "owner",     "reporter",
    "cc",       "summary",   "description", "keywords",   "type",      "status",
    "priority", "milestone", "component",   "version",    "severity",  "resolution",
};

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsNameChar(char c) { return IsLowerLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool IsReserved(std::string_view name) {
  return std::find(std::begin(kReservedNames), std::end(kReservedNames), name) !=
         std::end(kReservedNames);
}

// ^[a-z][a-z0-9_]+$ and not reserved.
bool IsAcceptable(std::string_view name) {
  // The length of at least two stands for the pattern's "+": one letter followed by at least one
  // more name character.
  return name.size() >= 2 && IsLowerLetter(name[0]) &&
         std::all_of(name.begin(), name.end(), IsNameChar) && !IsReserved(name);
}

bool IsTaken(const std::string& name, const std::vector<std::string>& taken) {
  return std::find(taken.begin(), taken.end(), name) != taken.end();
}

// Bytes 10xxxxxx continue a UTF-8 character; they add nothing of their own.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string NameCharacters(const std::string& label) {
  std::string name;
  // Letters are lowered first; a multibyte UTF-8 character yields one underscore, from its lead
  // byte, and its continuation bytes are skipped: "Größe" gives "gr__e".
  for (char c : AsciiLower(label)) {
    if (IsNameChar(c))
      name += c;
    else if (!IsContinuationByte(c))
      name += '_';
  }
  return name;
}

std::string DerivedName(const std::string& label, const std::vector<std::string>& taken) {
  std::string base = NameCharacters(label);
  // "2nd" gives "custom_2nd" and the reserved "id" gives "custom_id"; with the prefix the base
  // always starts with a letter and is long enough.
  if (base.size() < 2 || !IsLowerLetter(base[0]) || IsReserved(base)) base = "custom_" + base;
  std::string name = base;
  // Suffixes count from 2: with "size" and "size_2" taken, the base "size" becomes "size_3".
  for (int suffix = 2; IsTaken(name, taken); ++suffix) name = base + "_" + std::to_string(suffix);
  return name;
}

}  // namespace

std::optional<int> LabelSlot(const std::string& name) {
  // The length check keeps the indexes below in range; "extra1_name" gives 1, "extra6_name" and
  // "extraX_name" give nothing.
  if (name.size() < 11 || name.compare(0, 5, "extra") != 0 || name.compare(7, 4, "name") != 0) {
    return std::nullopt;
  }
  if (name[5] < '1' || name[5] > '5') return std::nullopt;
  return name[5] - '0';
}

TTracFieldName TracFieldName(const std::string& label, const std::vector<std::string>& taken) {
  std::string lowered = AsciiLower(label);
  // A derived name is built from the original label, which NameCharacters lowers again.
  if (IsAcceptable(lowered) && !IsTaken(lowered, taken)) return {lowered, false};
  return {DerivedName(label, taken), true};
}
