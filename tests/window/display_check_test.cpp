/*
 * Tests CanOpenDisplay in two ways. The first runs in-process from a table of environment
 * variables and command-line arguments, with the variables read through a lookup callback. The
 * second starts the built program with every display variable removed. The table covers the two
 * display variables, a platform named on the command line or in QT_QPA_PLATFORM, lists of
 * platforms separated by semicolons, options after a colon, and the command line overriding the
 * environment. The process tests expect exit code 2 and the single stderr line.
 */
#include "app/window/display_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// One case: the variables that are set, the arguments after the program name, and whether a window
// could open.
struct TDisplayCase {
  std::map<std::string, std::string> environment;
  std::vector<const char*> arguments;
  bool canOpen;
};

// Puts a program name in argv[0] so the case's arguments sit where a real command line has them.
// The lookup returns nullptr for a variable the case leaves out, so an absent variable is told
// apart from one set to an empty string.
bool Check(const TDisplayCase& c) {
  std::vector<const char*> argv{"tracport"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  return CanOpenDisplay(static_cast<int>(argv.size()), argv.data(), [&](const char* name) {
    const auto found = c.environment.find(name);
    return found == c.environment.end() ? nullptr : found->second.c_str();
  });
}

}  // namespace

TEST(CanOpenDisplay, NeedsADisplayUnlessAPlatformWithoutOneIsChosen) {
  const TDisplayCase cases[] = {
      {{}, {}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
      {{{"DISPLAY", ":0"}}, {}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {{}, {"-platform", "offscreen"}, true},
      {{}, {"--platform", "vnc"}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, true},
      {{}, {"-platform", "xcb", "-display", ":1"}, true},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "wayland-egl;xcb"}, {"WAYLAND_DISPLAY", "w"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "wayland;offscreen"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, {}, true},
      // The command line wins over the environment, as in the toolkit.
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, false},
      {{{"DISPLAY", ":0"}}, {"-platform", "wayland"}, false},
      // "-platform" without a name chooses nothing.
      {{}, {"-platform"}, false},
  };
  // The index only names the failing case in the message, for example "case 14" for the offscreen
  // platform overridden by "-platform xcb".
  int index = 0;
  for (const TDisplayCase& c : cases) EXPECT_EQ(Check(c), c.canOpen) << "case " << index++;
}

namespace {

// The real program without any display, as on a server.
TProcessResult RunWithoutDisplay(const std::vector<std::string>& arguments) {
  // env -u removes all three variables, so the child finds no display whatever the test's own
  // environment holds.
  std::vector<std::string> command{"/usr/bin/env",    "-u", "DISPLAY",         "-u",
                                   "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", TRACPORT_EXE};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(command);
}

const char* const kNoDisplayLine =
    "tracport: no display to open the window on; 'tracport convert' converts on the command line\n";

}  // namespace

TEST(NoDisplay, WindowlessStartSaysSoInOneLineAndExitsTwo) {
  const TProcessResult result = RunWithoutDisplay({});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, kNoDisplayLine);
  EXPECT_EQ(result.out, "");
}

TEST(NoDisplay, ToolkitArgumentsReachTheToolkit) {
  // The toolkit tries the platform it was given, fails, and the program still
  // ends with the line instead of an abort.
  const TProcessResult result = RunWithoutDisplay({"-platform", "nosuchplatform"});
  EXPECT_EQ(result.exitCode, 2);
  // The toolkit's own complaint, which names the platform, comes first on stderr. The program's
  // line must be the last thing written.
  EXPECT_NE(result.err.find("nosuchplatform"), std::string::npos) << result.err;
  EXPECT_TRUE(result.err.ends_with(kNoDisplayLine)) << result.err;
}
