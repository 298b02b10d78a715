#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console_main.h"
#include "app/window_main.h"

// With a command, tracport runs it on the console; without one it opens the
// window, and every argument goes to the window toolkit.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsCommandLine(args)) return RunCommandLine(args);
  return RunWindow(argc, argv, DefaultSettings());
}
