#include <string>
#include <vector>

#include "app/console/command_line.h"
#include "app/console/console_main.h"
#include "app/console/signals.h"
#include "app/window/window_main.h"

// tracport-gui, the window program: without a command it opens the window,
// and every argument goes to the window toolkit; with one it runs the
// command on the console, as tracport does.
int main(int argc, char** argv) {
  InstallSignalHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsCommandLine(args)) return RunCommandLine(args);
  return RunWindow(argc, argv, DefaultSettings());
}
