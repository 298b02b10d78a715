/*
 * Checks TracFieldName, which takes a custom field's label and the names already taken and returns
 * a field name, along with a flag that is false only when that name is the label lowercased; each
 * case gives the label, the taken names and the expected pair.
 */
#include "convert/custom_field_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Trac's names are ^[a-z][a-z0-9_]+$ and none of its own; anything else is
// made from the label, one underscore per character, never per byte.
TEST(TracFieldName, AcceptedDerivedAndCollidingNames) {
  struct TCase {
    const char* label;
    std::vector<std::string> taken;
    const char* name;
    bool derived;
  };
  // Lowercasing alone leaves derived false. One of Trac's own names, a single letter, or a leading
  // digit or underscore gets the custom_ prefix. A taken name gets _2, then _3, added to the whole
  // candidate, so a label of platform_2 becomes platform_2_2.
  const TCase cases[] = {
      {"Platform", {}, "platform", false},
      {"Found_In_Build", {}, "found_in_build", false},
      {"A__B", {}, "a__b", false},
      {"x1", {}, "x1", false},
      {"Platform/System", {}, "platform_system", true},
      {"Customer_\"Ref\"", {}, "customer__ref_", true},
      {"Keywords", {}, "custom_keywords", true},
      {"ID", {}, "custom_id", true},
      {"or", {}, "custom_or", true},
      {"X", {}, "custom_x", true},
      {"2nd_Build", {}, "custom_2nd_build", true},
      {"_x", {}, "custom__x", true},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       {},
       "gr__e",
       true},
      {"\xC3\x9Cnit", {}, "custom__nit", true},
      {"\xE6\x97\xA5\xE4\xBB\x98", {}, "custom___", true},
      {"\xF0\x9F\x90\x9B", {}, "custom__", true},
      {"Tab\there", {}, "tab_here", true},
      {"Platform", {"platform"}, "platform_2", true},
      {"PLATFORM", {"platform", "platform_2"}, "platform_3", true},
      {"platform_2", {"platform", "platform_2"}, "platform_2_2", true},
      {"Keywords", {"custom_keywords"}, "custom_keywords_2", true},
      {"Other", {"platform"}, "other", false},
  };
  for (const TCase& c : cases) {
    const TTracFieldName field = TracFieldName(c.label, c.taken);
    EXPECT_EQ(field.name, c.name) << "label '" << c.label << "'";
    EXPECT_EQ(field.derived, c.derived) << "label '" << c.label << "'";
  }
}
