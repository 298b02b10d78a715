#include <string>
#include <vector>

#include "app/console/command_line.h"
#include "app/console/console_main.h"
#include "app/console/signals.h"
#if TRACPORT_WINDOW
#include "app/window/window_main.h"
#endif

// With a command, tracport runs it on the console; without one it opens the
// window, and every argument goes to the window toolkit. A build without the
// window says so and points to the command line instead.
int main(int argc, char** argv) {
  InstallSignalHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsCommandLine(args)) return RunCommandLine(args);
#if TRACPORT_WINDOW
  return RunWindow(argc, argv, DefaultSettings());
#else
  return ReportNoWindow();
#endif
}
