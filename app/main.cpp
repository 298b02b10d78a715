#include <string>
#include <vector>

#include "app/console/command_line.h"
#include "app/console/console_main.h"
#include "app/console/signals.h"
#include "app/console/window_program.h"

// tracport, the console program: with a command it runs it; without one it
// hands over to the window program, tracport-gui, where that is installed.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!WantsCommandLine(args)) return OpenWindowProgram(argv);
  InstallSignalHandlers();
  return RunCommandLine(args);
}
