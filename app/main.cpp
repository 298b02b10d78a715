#include "app/window_main.h"

// Placeholder until the command line lands.
int main(int argc, char** argv) { return RunWindow(argc, argv, DefaultSettings()); }
