/*
 * Tests the MD5 digest (DigestOfText) and its hex form (DigestToHex). It checks the published
 * test-suite vectors, message lengths around the padding boundaries, arbitrary byte values
 * including zero, and the hex formatting. It also compares random inputs against the system's
 * md5sum.
 */
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Gives the digest of the text as upper-case hex, the form in which every expected value below is
// written.
std::string Md5Hex(std::string_view text) { return DigestToHex(DigestOfText(text)); }

// The test suite of RFC 1321, appendix A.5, with the digests in upper case.
TEST(Md5, ReproducesTheRfcTestSuite) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, hex] : cases) EXPECT_EQ(Md5Hex(text), hex) << '"' << text << '"';
}

// Around the lengths where the padding and length still fit into the last
// block (up to 55 bytes modulo 64) or need one more block.
TEST(Md5, PaddingBoundaries) {
  // 55 bytes plus the 0x80 pad byte plus the 8-byte length make exactly 64 bytes, one block. At 56
  // bytes a second block is needed. 119 and 120 repeat this boundary one block later.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {55, "EF1772B6DFF9A122358552954AD0DF65"},  {56, "3B0C8AC703F828B04C6C197006D17218"},
      {63, "B06521F39153D618550606BE297466D5"},  {64, "014842D480B571495A4A0363793F7367"},
      {65, "C743A45E0D2E6A95CB859ADAE0248435"},  {119, "8A7BD0732ED6A28CE75F6DABC90E1613"},
      {120, "5F61C0CCAD4CAC44C75FF505E1F1E537"},
  };
  for (const auto& [length, hex] : cases) {
    EXPECT_EQ(Md5Hex(std::string(length, 'a')), hex) << length << " bytes";
  }
}

TEST(Md5, DigestsEveryByteAsItIs) {
  std::string allBytes;
  // Every byte value from 0 to 255 appears once, so no byte can be treated differently from the
  // others.
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  EXPECT_EQ(Md5Hex(allBytes), "E2C865DB4162BED963BFAA9EF6AC18F0");
  EXPECT_EQ(Md5Hex(std::string(1, '\0')), "93B885ADFE0DA089CDF634904FD59F71");
  EXPECT_EQ(Md5Hex(std::string("a\0b", 3)), "70350F6027BCE3713F6B76473084309B");
  EXPECT_EQ(Md5Hex("passw\xF6rd"), "D71380B16EFD4CC79BE225E111048737");
  EXPECT_EQ(Md5Hex(std::string(1000, '\xFF')), "23CC517AE5734B068E21C92920A5EE02");
}

TEST(Md5, HexIsUpperCaseInDigestOrder) {
  TDigest digest{};
  // For i from 0 to 15, i * 17 gives 0x00, 0x11, … 0xFF. The hex string therefore shows both the
  // byte order and the upper-case digits.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(DigestToHex(digest), "00112233445566778899AABBCCDDEEFF");
}

// Random texts of random lengths (several blocks, odd remainders) against
// the system's md5sum.
TEST(Md5, AgreesWithSystemMd5sum) {
  TTempDir dir;
  // A fixed seed makes the random inputs the same on every run.
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const std::size_t length : {1u, 57u, 128u, 191u, 1000u, 4097u}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(byte(random));
    const std::string path = dir.File("input.bin");
    WriteFile(path, text);

    const TProcessResult result = RunProcess({"/usr/bin/md5sum", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // md5sum prints 32 lower-case hex digits first. They are upper-cased here to match Md5Hex.
    std::string expected = result.out.substr(0, 32);
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Md5Hex(text), expected) << length << " bytes";
  }
}

}  // namespace
