#include "app/window_main.h"

#include <cstdio>

// Placeholder until the window lands.
int RunWindow(int, char**, const TConversionSettings&) {
  std::fputs("tracport: the window is not built yet; use 'tracport convert'\n", stderr);
  return 2;
}
