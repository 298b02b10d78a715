/*
 * Checks that StripControlChars drops each byte below 32, even a zero byte, and keeps spaces, DEL
 * and bytes from 128 up, across a few inputs.
 */
#include "convert/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace std::string_literals;

TEST(StripControlChars, RemovesCodesBelow32Only) {
  // Each case pairs an input with what should remain; the s suffix keeps the zero byte in "a\0b",
  // which a plain literal would end at.
  const std::pair<std::string, std::string> cases[] = {
      {"Core\r\nEngine", "CoreEngine"},
      {"\t\x01\x1f", ""},
      {"\x01\x02x\x03\x04", "x"},
      {"a\0b"s, "ab"},
      {" spaced ", " spaced "},
      {"\x7f\x80\xff", "\x7f\x80\xff"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(StripControlChars(text), expected) << "input '" << text << "'";
  }
}
