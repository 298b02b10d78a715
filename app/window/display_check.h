#pragma once

#include <functional>

// Whether the window toolkit can be expected to open a window, judged before
// it starts (it aborts the program when it cannot). A platform chosen with
// "-platform NAME" on the command line or in QT_QPA_PLATFORM (a list split by
// ";", options after ":") is trusted unless it is the X11 or Wayland one;
// those, and the toolkit's default, need a display to connect to: DISPLAY or
// "-display NAME" for X11, WAYLAND_DISPLAY for Wayland.
using TEnvironmentLookup = std::function<const char*(const char*)>;
bool CanOpenDisplay(int argc, const char* const* argv, const TEnvironmentLookup& environment);
