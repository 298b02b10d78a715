/*
 * Replaces the running process with the executable tracport-gui from the running executable's own
 * folder, which is found through /proc/self/exe, and passes main's arguments on. When there is
 * none, or it cannot be started, it reports on standard error and yields 2.
 */
#include "app/console/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/console/console_main.h"

namespace {

// The window program beside the running executable, or "" when there is none.
std::string WindowProgramPath() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return "";
  const std::filesystem::path program = self.parent_path() / "tracport-gui";
  return ::access(program.c_str(), X_OK) == 0 ? program.string() : "";
}

}  // namespace

int OpenWindowProgram(char** argv) {
  const std::string program = WindowProgramPath();
  if (program.empty()) return ReportNoWindow();
  // argv[0] is pointed at the found path before the exec; execv comes back only when it failed,
  // and errno then still holds the reason printed below.
  argv[0] = const_cast<char*>(program.c_str());
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "tracport: cannot start the window, \"%s\": %s\n", program.c_str(),
               std::strerror(errno));
  return 2;
}
