// tracport without a command hands over to the window program, tracport-gui,
// from its own folder; where that is missing (the console package alone) it
// points to the command line instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

const char* const kWindowNotInstalledLine =
    "tracport: the window is not installed (tracport-gui); 'tracport convert' converts on the "
    "command line ('tracport --help' lists the commands)\n";

}  // namespace

TEST(WindowProgram, TracportAloneInItsFolderPointsToTheCommandLine) {
  TTempDir folder;
  std::filesystem::copy_file(TRACPORT_EXE, folder.File("tracport"));
  const TProcessResult result = RunProcess({folder.File("tracport"), "-platform", "offscreen"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kWindowNotInstalledLine);
}

#if TRACPORT_WINDOW
// The window program answers instead of tracport: here it finds no display
// for the platform asked for, and says so.
TEST(WindowProgram, TracportWithoutCommandHandsOverToTheWindowProgram) {
  if (std::getenv("DISPLAY") != nullptr) GTEST_SKIP() << "a display is open: the window would show";
  const TProcessResult result = RunTracport({"-platform", "xcb"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "tracport: no display to open the window on; 'tracport convert' converts on the "
            "command line\n");
}
#endif
