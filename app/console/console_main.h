#pragma once

#include <string>
#include <vector>

// Runs one command of the command line (the arguments after the program
// name) and returns the exit status: 0 when it completed, 1 when it failed
// (its message, with the same final period as in the window, on standard
// error), 2 when it was refused before any database was opened.
int RunCommandLine(const std::vector<std::string>& args);

// What tracport does without a command when the window program is not
// there: one line on standard error that names the command line instead;
// returns the exit status 2.
int ReportNoWindow();
