/*
 * Decides from the arguments and the environment whether a window can open, before the toolkit
 * starts. A platform list that is chosen explicitly is tried entry by entry; without one, any X11
 * or Wayland display is enough.
 */
#include "app/window/display_check.h"

#include <string_view>

namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// The toolkit takes its own options with one dash or two.
bool IsToolkitOption(std::string_view argument, std::string_view option) {
  // "--display" is cut to "-display", so both spellings match the one-dash name.
  if (argument.substr(0, 2) == "--") argument.remove_prefix(1);
  return argument == option;
}

const char* OptionValue(int argc, const char* const* argv, std::string_view option) {
  const char* value = nullptr;
  // Stops one short of the end, so an option in last place without a value is ignored; the last
  // occurrence wins, so "-platform xcb -platform offscreen" gives "offscreen".
  for (int i = 1; i + 1 < argc; ++i) {
    if (IsToolkitOption(argv[i], option)) value = argv[++i];
  }
  return value;
}

bool PlatformCanOpen(std::string_view platform, bool hasX11, bool hasWayland) {
  platform = platform.substr(0, platform.find(':'));
  if (platform == "xcb") return hasX11;
  if (platform.substr(0, 7) == "wayland") return hasWayland;
  return !platform.empty();
}

}  // namespace

bool CanOpenDisplay(int argc, const char* const* argv, const TEnvironmentLookup& environment) {
  const bool hasX11 = IsSet(environment("DISPLAY")) || IsSet(OptionValue(argc, argv, "-display"));
  const bool hasWayland = IsSet(environment("WAYLAND_DISPLAY"));
  const char* chosen = OptionValue(argc, argv, "-platform");
  if (!IsSet(chosen)) chosen = environment("QT_QPA_PLATFORM");
  if (!IsSet(chosen)) return hasX11 || hasWayland;

  std::string_view platforms(chosen);
  for (;;) {
    const std::size_t end = platforms.find(';');
    // For "xcb;offscreen" without DISPLAY, xcb fails and then offscreen passes, so the result is
    // true.
    if (PlatformCanOpen(platforms.substr(0, end), hasX11, hasWayland)) return true;
    if (end == std::string_view::npos) return false;
    platforms.remove_prefix(end + 1);
  }
}
