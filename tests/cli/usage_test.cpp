/*
 * Runs the program with the given arguments and checks its exit status, standard output and
 * standard error for each case. Help and --version end with exit 0 however wrong the rest of the
 * line is, and help wins when both are given. Usage mistakes end with exit 2, nothing on standard
 * output and exactly one expected line on standard error.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

TEST(CommandLineHelp, ProgramHelpNamesEveryCommand) {
  // The long and short flag must behave the same way: exit 0, nothing on standard error, and the
  // same program usage line.
  for (const char* flag : {"--help", "-h"}) {
    const TProcessResult result = RunTracport({flag});
    EXPECT_EQ(result.exitCode, 0) << flag;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(Contains(result.out, "Usage: tracport [COMMAND [OPTIONS]]")) << result.out;
    // Each command must start an indented line of the listing: "\n  md5 " is found, but a mention
    // of md5 inside a sentence is not.
    for (const char* command : {"convert", "test", "priorities", "md5"}) {
      EXPECT_TRUE(Contains(result.out, std::string("\n  ") + command + " ")) << command;
    }
  }
}

// Help anywhere on the line wins, even over arguments that are wrong.
TEST(CommandLineHelp, CommandHelpListsTheOptionsOfThatCommand) {
  // `shown` texts must all appear in the help and `notShown` texts must not; the test case's help
  // must leave out --source and --password, which belong to other commands.
  struct TCase {
    std::vector<std::string> args;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  };
  // "Usage: tracport md5\n" checks that md5's usage line ends right after its name, so no options
  // are offered. A mistyped command such as "convrt" before --help is not a command, so the
  // program's own help answers.
  const std::vector<TCase> cases{
      {{"convert", "--help"},
       {"Usage: tracport convert", "--source FILE", "--target FILE", "--password-file FILE",
        "--legacy-encoding NAME", "Exit status"},
       {}},
      {{"convert", "--source", "nowhere.db", "--bogus", "-h"}, {"Usage: tracport convert"}, {}},
      {{"test", "-h"}, {"Usage: tracport test", "--target FILE"}, {"--source", "--password"}},
      {{"priorities", "--help"}, {"--source FILE"}, {"--target", "--password"}},
      {{"md5", "--help"}, {"Usage: tracport md5\n"}, {"--source", "--target"}},
      // Without a command in front, the program's help.
      {{"convrt", "--help"}, {"Usage: tracport [COMMAND [OPTIONS]]"}, {}},
      {{"--source", "x.db", "-h"}, {"Usage: tracport [COMMAND [OPTIONS]]"}, {}},
  };
  // Exit 0 is expected even for cases that carry an unknown option or a missing file, such as
  // --bogus; args[0] labels which run failed.
  for (const TCase& c : cases) {
    const TProcessResult result = RunTracport(c.args);
    EXPECT_EQ(result.exitCode, 0) << c.args[0];
    EXPECT_EQ(result.err, "");
    for (const std::string& text : c.shown) EXPECT_TRUE(Contains(result.out, text)) << text;
    for (const std::string& text : c.notShown) EXPECT_FALSE(Contains(result.out, text)) << text;
  }
}

// Every usage error: exit 2, nothing on standard output, one line naming the
// mistake on standard error.
TEST(CommandLineUsage, MistakesAreRefusedWithOneLine) {
  struct TCase {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is compared whole, including its line end. A short flag is reported under its
  // long name ("-v" as --verbose), the "--opt=value" form is judged like the separate form, and
  // "--target=" counts as a missing value. The same rejected option gets a different line
  // depending on whether it is known to another command ("does not take") or to none ("unknown
  // option").
  const std::vector<TCase> cases{
      {{"convrt"}, "tracport: unknown command \"convrt\"; see tracport --help.\n"},
      {{"md5", "--verbose"}, "tracport: \"md5\" does not take the option --verbose.\n"},
      {{"md5", "-v"}, "tracport: \"md5\" does not take the option --verbose.\n"},
      {{"md5", "--bogus"}, "tracport: unknown option \"--bogus\"; see tracport md5 --help.\n"},
      {{"md5", "--source", "x.db"}, "tracport: \"md5\" does not take the option --source.\n"},
      {{"test", "--source=x.db"}, "tracport: \"test\" does not take the option --source.\n"},
      {{"priorities", "--password-file", "pw"},
       "tracport: \"priorities\" does not take the option --password-file.\n"},
      {{"convert", "--target"}, "tracport: the option --target needs a value.\n"},
      {{"convert", "--target="}, "tracport: the option --target needs a value.\n"},
      {{"test", "--target", "a.db", "--target=b.db"},
       "tracport: the option --target is given twice.\n"},
      {{"md5", "now"}, "tracport: unexpected argument \"now\"\n"},
      {{"convert", "--dry-run=yes"}, "tracport: the option --dry-run takes no value.\n"},
      {{"convert", "--dry-run", "--dry-run"}, "tracport: the option --dry-run is given twice.\n"},
      {{"convert", "-q", "--quiet"}, "tracport: the option --quiet is given twice.\n"},
      {{"convert", "-q", "-v"},
       "tracport: the options --quiet and --verbose exclude each other.\n"},
      {{"test", "--dry-run"}, "tracport: \"test\" does not take the option --dry-run.\n"},
      {{"--source", "x.db", "convert"},
       "tracport: the command comes first: tracport COMMAND [OPTIONS].\n"},
      {{"-v", "convert"}, "tracport: the command comes first: tracport COMMAND [OPTIONS].\n"},
      // An option nobody knows, before the command or alone, in every build:
      // not taken for the window toolkit's.
      {{"-x"}, "tracport: unknown option \"-x\"; see tracport --help.\n"},
      {{"--bogus", "convert"}, "tracport: unknown option \"--bogus\"; see tracport --help.\n"},
      // "--" ends the options: what follows is no option, and no command
      // takes an argument.
      {{"md5", "--", "--help"}, "tracport: unexpected argument \"--help\"\n"},
      {{"--", "md5", "now"}, "tracport: unexpected argument \"now\"\n"},
      {{"--", "-x"}, "tracport: unknown command \"-x\"; see tracport --help.\n"},
  };
  // Standard output must be empty so that a usage error never mixes with a command's normal
  // output.
  for (const TCase& c : cases) {
    const TProcessResult result = RunTracport(c.args);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
  }
}

#if !TRACPORT_WINDOW
// A build for the console alone has no window to open: without a command it
// says so in one line that names the command line, whatever the display.
TEST(ConsoleOnlyBuild, WithoutCommandPointsToTheCommandLine) {
  // Runs once with no arguments and once with a display option; both must get the same one-line
  // refusal with exit 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-platform", "offscreen"}}) {
    const TProcessResult result = RunTracport(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tracport: the window is not installed (tracport-gui); 'tracport convert' converts "
              "on the command line ('tracport --help' lists the commands)\n");
  }
}
#endif

// --version answers anywhere on the line, like help; help wins over it.
TEST(CommandLineVersion, PrintsTheReleaseAndExits) {
  // regex_match has to cover the whole output, so the output must be exactly one line: the name, a
  // space, three numbers joined by dots, and a newline.
  const std::regex release("tracport [0-9]+\\.[0-9]+\\.[0-9]+\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"},
                                             {"-V"},
                                             {"md5", "-V"},
                                             {"convert", "--version"},
                                             {"md5", "--bogus", "--version"},
                                             {"test", "--target", "nowhere.db", "--version"}}) {
    const TProcessResult result = RunTracport(args);
    EXPECT_EQ(result.exitCode, 0) << args[0];
    EXPECT_TRUE(std::regex_match(result.out, release)) << result.out;
    EXPECT_EQ(result.err, "");
  }
  // With both flags, the command's help is printed instead of the version line.
  const TProcessResult both = RunTracport({"convert", "--version", "--help"});
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_TRUE(Contains(both.out, "Usage: tracport convert")) << both.out;
}

// "--" may end the options before the command or after its options.
TEST(CommandLineUsage, DoubleDashEndsTheOptions) {
  // "--" in front of the command and after it must both leave md5 running normally with exit 0.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--", "md5"}, {"md5", "--"}}) {
    const TProcessResult result = RunTracport(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out).size(), 2u) << result.out;
  }
}
