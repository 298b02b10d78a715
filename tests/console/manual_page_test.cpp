// The manual page and the help describe the command line that the parser
// accepts: every command and option of its tables appears in both.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/console/command_line.h"
#include "convert/side_files.h"
#include "tests/support/test_support.h"

namespace {

// The page's text with roff's escaped hyphens ("\-") turned into plain ones.
std::string ManualPageText() {
  std::string page = ReadFile(TRACPORT_MAN_PAGE);
  return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

// Every help text of the program: its own and each command's.
std::string AllHelp() {
  std::string text = HelpText("");
  for (const std::string& command : CommandNames()) text += HelpText(command);
  return text;
}

// `word` on its own: not part of a longer option or name.
bool HasWord(const std::string& text, const std::string& word) {
  const std::regex whole("(^|[^-A-Za-z0-9])" + word + "($|[^-A-Za-z0-9])");
  return std::regex_search(text, whole);
}

// The text from the line that starts with `heading` to the next line that
// starts with `next`.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  const std::size_t start = text.find("\n" + heading);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find("\n" + next, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The lines between each line `open` and the following `close`, blanks in
// front dropped.
std::vector<std::string> BlockLines(const std::string& text, const std::string& open,
                                    const std::string& close) {
  std::vector<std::string> lines;
  bool inside = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line.erase(0, line.find_first_not_of(' '));
    if (line == (inside ? close : open)) {
      inside = !inside;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace

// The README's guide into Trac and the page's give the same commands, in the
// same order (a test runs the README's with real Trac).
TEST(ManualPage, GivesTheReadmesGuideIntoTrac) {
  const std::vector<std::string> readme = BlockLines(
      Section(ReadFile(TRACPORT_README), "## Taking the result into Trac", "## "), "```sh", "```");
  std::string page = Section(ManualPageText(), ".SH TAKING THE RESULT INTO TRAC", ".SH ");
  page = std::regex_replace(page, std::regex(R"(\\\(aq)"), "'");
  page = std::regex_replace(page, std::regex(R"(\\e)"), "\\");
  EXPECT_GE(readme.size(), 10u);
  EXPECT_EQ(BlockLines(page, ".EX", ".EE"), readme);
}

TEST(ManualPage, NamesEveryCommandAndOptionThatTheParserAccepts) {
  const std::string page = ManualPageText();
  const std::string help = AllHelp();
  ASSERT_FALSE(CommandNames().empty());
  for (const std::string& command : CommandNames()) {
    EXPECT_TRUE(HasWord(page, ".B " + command)) << "command not in the page: " << command;
  }
  ASSERT_FALSE(AcceptedOptions().empty());
  for (const std::string& option : AcceptedOptions()) {
    EXPECT_TRUE(HasWord(page, option)) << "option not in the page: " << option;
    EXPECT_TRUE(HasWord(help, option)) << "option not in the help: " << option;
  }
}

// The sections a reader of a command's manual page looks for, and every
// side file of a run under FILES and in the help.
TEST(ManualPage, HasTheUsualSectionsAndEverySideFile) {
  const std::string page = ManualPageText();
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES"}) {
    EXPECT_TRUE(HasWord(page, std::string(".SH ") + section)) << section;
  }
  const std::string help = AllHelp();
  for (const TSideFileKind& file : kSideFiles) {
    EXPECT_TRUE(HasWord(page, std::string(".I ") + file.name)) << file.name;
    EXPECT_TRUE(HasWord(help, file.name)) << file.name;
  }
}
