#pragma once

#include <string>

#include "convert/shown_line.h"

// A failure's message as both front ends show it, in the window's failure
// box and on the console's standard error: on one line as ShownLine shows
// it, with "." appended when the message is not empty and the code of its
// last character is above that of ".".
inline std::string DisplayMessage(const std::string& message) {
  std::string shown = ShownLine(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += ".";
  return shown;
}
