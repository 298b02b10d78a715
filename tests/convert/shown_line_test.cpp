#include "convert/shown_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TShownLineCase {
  std::string text;
  std::string shown;
};

}  // namespace

// Line breaks and controls of every kind are escaped, so a value can neither
// end its line nor drive a terminal; bytes that are no UTF-8 are escaped as
// bytes; text, backslashes and blanks stay as they are.
TEST(ShownLine, EscapesWhatCouldBreakOrForgeALine) {
  const TShownLineCase cases[] = {
      {"", ""},
      {"Tickets 12", "Tickets 12"},
      {"a\nFake line", "a\\nFake line"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {std::string("zero\0byte", 9), "zero\\x00byte"},
      {"x\x1b]0;owned\x07", "x\\x1b]0;owned\\x07"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {"\v\f", "\\x0b\\x0c"},
      {"next\xc2\x85line", "next\\u0085line"},
      {"csi\xc2\x9b", "csi\\u009b"},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
      {"caf\xe9 \xff\x80", "caf\\xe9 \\xff\\x80"},
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80",
       "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"prüfen 日本 \xc2\xa0 \xf0\x9f\x90\x8d", "prüfen 日本 \xc2\xa0 \xf0\x9f\x90\x8d"},
      {"C:\\path\\x1b stays", "C:\\path\\x1b stays"},
  };
  for (const TShownLineCase& c : cases) {
    EXPECT_EQ(ShownLine(c.text), c.shown) << testing::PrintToString(c.text);
    EXPECT_EQ(ShownLine(c.shown), c.shown) << "shown twice: " << testing::PrintToString(c.text);
    std::string gathered = "earlier\n";
    AppendShownLine(gathered, c.text);
    EXPECT_EQ(gathered, "earlier\n" + c.shown) << "appended: " << testing::PrintToString(c.text);
  }
}
