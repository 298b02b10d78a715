#pragma once

// The window is a program of its own, tracport-gui, so that the console
// program needs no Qt and a server without a display installs none.
// "tracport" without a command replaces itself by tracport-gui from its own
// folder, with the same arguments, when it is there. Otherwise, or when it
// cannot be started, it says so on standard error and returns the exit
// status 2. `argv` is main's, ending in a null pointer.
int OpenWindowProgram(char** argv);
