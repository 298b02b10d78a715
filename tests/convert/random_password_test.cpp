#include "convert/random_password.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace {

// A random source that hands out the given bytes, then zeros.
TRandomBytes ScriptedBytes(std::vector<unsigned char> script) {
  return [script, next = std::size_t{0}](std::span<unsigned char> bytes) mutable {
    for (unsigned char& byte : bytes) byte = next < script.size() ? script[next++] : 0;
  };
}

}  // namespace

// Bytes map onto the alphabet by their remainder; the bytes from 224 up,
// which would favour the first 32 characters, are skipped, also when they
// fill a whole draw.
TEST(RandomPassword, SkipsTheBytesThatWouldBiasTheAlphabet) {
  std::vector<unsigned char> script(40, 255);  // more than one draw of bytes to skip
  const std::vector<unsigned char> draws{0, 224, 55, 56, 223, 255, 111, 112, 167, 168,
                                         1, 2,   3,  4,  5,   6,   7,   8,   9};
  script.insert(script.end(), draws.begin(), draws.end());
  const std::string password = RandomPassword(ScriptedBytes(script));
  // 0 a, 55 9, 56 a, 223 9, 111 9, 112 a, 167 9, 168 a, then 1 b .. 8 i.
  EXPECT_EQ(password, "a9a99a9abcdefghi");
}

// From the system's source: the length, only characters of the alphabet,
// every character of it in use, and no password twice.
TEST(RandomPassword, SystemPasswordsUseTheWholeAlphabetAndDiffer) {
  std::set<std::string> passwords;
  std::set<char> seen;
  for (int i = 0; i < 300; ++i) {
    const std::string password = RandomPassword();
    ASSERT_EQ(password.size(), kPasswordLength);
    for (const char c : password) {
      ASSERT_NE(kPasswordAlphabet.find(c), std::string_view::npos) << password;
      seen.insert(c);
    }
    passwords.insert(password);
  }
  EXPECT_EQ(passwords.size(), 300u);
  // 4800 draws of 56 characters: a character never drawn means one the
  // mapping cannot reach.
  EXPECT_EQ(seen.size(), kPasswordAlphabet.size());
  for (const char lookalike : std::string("0Oo1lI")) {
    EXPECT_EQ(kPasswordAlphabet.find(lookalike), std::string_view::npos) << lookalike;
  }
}
