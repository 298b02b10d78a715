#pragma once

#include <string>

// A failure's message as both front ends show it, in the window's failure
// box and on the console's standard error: "." appended when the message is
// not empty and the code of its last character is above that of ".".
inline std::string DisplayMessage(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}
