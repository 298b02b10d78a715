#include "convert/trac_ini_value.h"

#include <gtest/gtest.h>

// What trac.ini holds as it is: one line of UTF-8 without control
// characters and without a blank that reading it would strip at either end.
TEST(TracIniValue, ValuesTheFileHoldsAsTheyAre) {
  struct TCase {
    const char* value;
    bool holds;
    const char* asText;  // TracIniText(value)
  };
  const TCase cases[] = {
      {"", true, ""},
      {"Code Defect", true, "Code Defect"},
      {"a\\b 'c' \"d\" #e ;f =g", true, "a\\b 'c' \"d\" #e ;f =g"},
      {"two\nlines", false, "two lines"},
      {"carriage\rreturn", false, "carriage return"},
      {"tab\tinside", false, "tab inside"},
      {"nel\xc2\x85here", false, "nel here"},
      {"line\xe2\x80\xa8separator", false, "line separator"},
      {"escape\x1b[2J", false, "escape [2J"},
      {"del\x7f", false, "del"},
      {" leading", false, "leading"},
      {"trailing\xc2\xa0", false, "trailing"},            // no-break space
      {"\xe3\x80\x80ideographic", false, "ideographic"},  // ideographic space
      {"inner\xc2\xa0space", true, "inner\xc2\xa0space"},
      {"\n\r\t ", false, ""},
      {"not utf-8 \xff", false, "not utf-8 \xef\xbf\xbd"},
      {"prüfen 日本", true, "prüfen 日本"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsTracIniValue(c.value), c.holds) << testing::PrintToString(c.value);
    EXPECT_EQ(TracIniText(c.value), c.asText) << testing::PrintToString(c.value);
  }
}
