/*
 * Tests that TTextDecoder rewrites text in place into UTF-8, keeping sequences that are already
 * valid UTF-8 and decoding every other byte on its own through the chosen single-byte encoding.
 * They also check that its constructor rejects encodings it cannot read byte by byte, and that
 * IsValidUtf8 follows the strict rules. Decoded and Bytes are helpers that the tests share.
 */
#include "convert/text_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// The text is taken by value because MakeUtf8 rewrites its argument in place, so the caller's
// string stays untouched. The call works on a const decoder.
std::string Decoded(const TTextDecoder& decoder, std::string text) {
  decoder.MakeUtf8(text);
  return text;
}

// `what` labels a failing case in the test output, and `expected` is the exact byte string the
// decoder must produce.
struct TDecodeCase {
  const char* what;
  std::string encoding;
  std::string input;
  std::string expected;
};

// Builds raw byte strings from integer codes, so loops can make any value from 0 to 255. For
// example, {0x81, 0x8D} gives a two-byte string.
std::string Bytes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text += static_cast<char>(code);
  return text;
}

TEST(TextDecoder, ConvertsByteSequences) {
  const std::string euro = "\xE2\x82\xAC";
  // Invalid sequences fall back to one character per byte. For example, overlong C0 80 gives C0 as
  // U+00C0 (C3 80) and 80 as the Windows-1252 euro (E2 82 AC). The encoding name matches
  // regardless of letter case.
  const std::vector<TDecodeCase> cases = {
      {"empty", "WINDOWS-1252", "", ""},
      {"ASCII", "WINDOWS-1252", "Plain text, 100% ASCII\r\n\t~", "Plain text, 100% ASCII\r\n\t~"},
      {"zero bytes", "WINDOWS-1252", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"valid 2-byte", "WINDOWS-1252", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"valid 3-byte", "WINDOWS-1252", "5 \xE2\x82\xAC", "5 \xE2\x82\xAC"},
      {"valid 4-byte", "WINDOWS-1252", "smile \xF0\x9F\x98\x80", "smile \xF0\x9F\x98\x80"},
      {"highest code points", "WINDOWS-1252", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      {"Latin-1 e acute", "WINDOWS-1252", "caf\xE9", "caf\xC3\xA9"},
      {"Windows-1252 euro", "WINDOWS-1252", "\x80", euro},
      {"Windows-1252 quotes", "WINDOWS-1252", "\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"Windows-1252 Y diaeresis", "WINDOWS-1252", "\x9F", "\xC5\xB8"},
      {"no-break space", "WINDOWS-1252", "\xA0", "\xC2\xA0"},
      {"y diaeresis", "WINDOWS-1252", "\xFF", "\xC3\xBF"},
      {"five undefined bytes as Latin-1 controls", "WINDOWS-1252",
       Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"mixed valid UTF-8 and Latin-1", "WINDOWS-1252", "caf\xC3\xA9 na\xEFve \xE9t\xE9",
       "caf\xC3\xA9 na\xC3\xAFve \xC3\xA9t\xC3\xA9"},
      {"truncated 3-byte sequence at end", "WINDOWS-1252", "abc\xE2\x82",
       "abc\xC3\xA2\xE2\x80\x9A"},
      {"truncated 4-byte sequence at end", "WINDOWS-1252", "\xF0\x9F\x98",
       "\xC3\xB0\xC5\xB8\xCB\x9C"},
      {"lead byte followed by ASCII", "WINDOWS-1252",
       "\xC3"
       "A",
       "\xC3\x83"
       "A"},
      {"lone continuation byte", "WINDOWS-1252", "a\xA9z", "a\xC2\xA9z"},
      {"overlong C0 80", "WINDOWS-1252", "\xC0\x80", "\xC3\x80" + euro},
      {"overlong E0 80 80", "WINDOWS-1252", "\xE0\x80\x80", "\xC3\xA0" + euro + euro},
      {"overlong F0 80 80 80", "WINDOWS-1252", "\xF0\x80\x80\x80", "\xC3\xB0" + euro + euro + euro},
      {"surrogate ED A0 80", "WINDOWS-1252", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0" + euro},
      {"above U+10FFFF", "WINDOWS-1252", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90" + euro + euro},
      {"F5 lead byte", "WINDOWS-1252", "\xF5", "\xC3\xB5"},
      {"lower-case name", "windows-1252", "\x80", euro},
      {"ISO-8859-2", "ISO-8859-2",
       "\xA3\xF3"
       "d\xBC",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA"},
      {"ISO-8859-2 keeps valid UTF-8", "ISO-8859-2", "\xC5\x81\xB1", "\xC5\x81\xC4\x85"},
      {"KOI8-R", "KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"ISO-8859-1 control range", "ISO-8859-1", "\x80\x81", "\xC2\x80\xC2\x81"},
  };
  // Each case gets a fresh decoder for its own encoding. The validity check also catches an
  // `expected` value that was itself typed as invalid UTF-8.
  for (const TDecodeCase& c : cases) {
    const TTextDecoder decoder(c.encoding);
    const std::string result = Decoded(decoder, c.input);
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_TRUE(IsValidUtf8(result)) << c.what;
  }
}

// Default decoding maps 0x80 to the euro sign, the undefined 0x81 to U+0081 (C2 81), and E9 to é
// (C3 A9).
TEST(TextDecoder, DefaultIsWindows1252) {
  EXPECT_EQ(Decoded(TTextDecoder(), "\x80\x81\xE9"), "\xE2\x82\xAC\xC2\x81\xC3\xA9");
}

TEST(TextDecoder, RefusesEncodingsItCannotReadByteByByte) {
  // Unknown to iconv, or with characters of several bytes (a lone lead byte
  // of these is an incomplete character).
  for (const char* encoding : {"NO-SUCH-CHARSET-42", "GBK", "SHIFT_JIS", "UTF-16"}) {
    // The failure text must contain the name of the refused encoding.
    const std::string failure =
        FailureOf<std::invalid_argument>([&] { TTextDecoder decoder(encoding); });
    EXPECT_NE(failure.find(encoding), std::string::npos) << encoding << ": " << failure;
  }
  // These single-byte encodings must be accepted without throwing.
  for (const char* encoding : {"ISO-8859-2", "KOI8-R", "CP437", "WINDOWS-1252"}) {
    EXPECT_NO_THROW(TTextDecoder decoder(encoding)) << encoding;
  }
}

// Whatever comes in, what goes out is valid UTF-8, decoding it again changes
// nothing, and nothing is lost: every input byte leaves at least one byte.
TEST(TextDecoder, OutputIsAlwaysValidUtf8) {
  // The fixed seed makes the random inputs the same on every run, so a failure can be repeated.
  std::mt19937 random(1252);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::string> inputs;
  // Every possible two-byte string is tested: 65536 inputs.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) inputs.push_back(Bytes({a, b}));
  }
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    // Lengths cycle from 1 to 23, which gives sequences longer than any single UTF-8 character.
    const int length = 1 + i % 23;
    for (int j = 0; j < length; ++j) text += static_cast<char>(byte(random));
    inputs.push_back(text);
  }
  for (const char* encoding : {"WINDOWS-1252", "ISO-8859-2", "KOI8-R", "CP437"}) {
    const TTextDecoder decoder(encoding);
    for (const std::string& input : inputs) {
      const std::string result = Decoded(decoder, input);
      ASSERT_TRUE(IsValidUtf8(result)) << encoding << " " << testing::PrintToString(input);
      // Decoding is idempotent: valid UTF-8 output must pass through a second decode unchanged.
      ASSERT_EQ(Decoded(decoder, result), result) << encoding;
      // The output is never shorter than the input, because each input byte yields at least one
      // output byte.
      ASSERT_GE(result.size(), input.size()) << encoding;
    }
  }
}

TEST(TextDecoder, IsValidUtf8FollowsTheStrictDefinition) {
  // The cases sit just inside and just outside each boundary: overlong forms, the surrogate range
  // D800 to DFFF, U+10FFFF, lone and truncated bytes, and a bad byte placed after a run of ASCII.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"ascii", true},
      {std::string("\0", 1), true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},  // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", true},  // U+E000, just above them
      {"\xF0\x90\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xED\xA0\x80", false},      // U+D800
      {"\xED\xBF\xBF", false},      // U+DFFF
      {"\xF4\x90\x80\x80", false},  // U+110000
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},
      {"\xC3", false},
      {"abcdefgh\xC3", false},  // after a whole block of ASCII
      {"abcdefghijklmnop\xE9xyz", false},
  };
  // PrintToString shows the raw bytes, so a failing case can be identified.
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
  }
}

}  // namespace
