/*
 * Checks how a password is taken from a file: FirstLine keeps the first line and drops only its
 * line end, ReadPasswordFile applies that to a file and refuses one it cannot read, and
 * ObtainInitialPassword also refuses an empty first line.
 */
#include "app/console/password_input.h"

#include <gtest/gtest.h>

#include <string>

#include "app/console/usage_error.h"
#include "tests/support/test_support.h"

// Only the line end goes: other carriage returns and blanks are part of the
// password.
TEST(PasswordInput, FirstLineWithoutItsLineEnd) {
  // "secret\r\r\n" gives "secret\r": only the one carriage return directly before the newline
  // belongs to the line end.
  const struct {
    std::string content;
    std::string line;
  } cases[] = {
      {"secret", "secret"},
      {"secret\n", "secret"},
      {"secret\r\n", "secret"},
      {"secret\r\nsecond\r\n", "secret"},
      {" sec ret \n", " sec ret "},
      {"sec\rret\n", "sec\rret"},
      {"secret\r\r\n", "secret\r"},
      {"\xC3\xA4rger\n", "\xC3\xA4rger"},
      {"\nsecret\n", ""},
      {"\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstLine(c.content), c.line) << c.content;
}

// An empty file is read as an empty password here, not refused.
TEST(PasswordInput, PasswordFileFirstLine) {
  TTempDir dir;
  WriteFile(dir.File("pw"), "Geheim 1\r\nnot this\r\n");
  EXPECT_EQ(ReadPasswordFile(dir.File("pw")), "Geheim 1");
  WriteFile(dir.File("pw"), "");
  EXPECT_EQ(ReadPasswordFile(dir.File("pw")), "");
}

// A missing path and a directory both count as unreadable; ObtainInitialPassword rejects a file
// holding only "\n", whose empty first line ReadPasswordFile would have accepted.
TEST(PasswordInput, UnreadablePasswordFileIsRefused) {
  TTempDir dir;
  EXPECT_THROW(ReadPasswordFile(dir.File("absent")), EUsageError);
  EXPECT_THROW(ReadPasswordFile(dir.path()), EUsageError);
  EXPECT_THROW(ObtainInitialPassword(dir.File("absent")), EUsageError);
  WriteFile(dir.File("empty"), "\n");
  EXPECT_THROW(ObtainInitialPassword(dir.File("empty")), EUsageError);
}
