#pragma once

#include "convert/conversion_settings.h"

// Runs the window: brings up the toolkit with the given arguments (those the
// toolkit understands, such as -platform, reach it), shows Form1 and runs the
// message loop until it is closed. Returns the program's exit status; 2 with
// one line on standard error when no display can be opened.
int RunWindow(int argc, char** argv, const TConversionSettings& settings);
