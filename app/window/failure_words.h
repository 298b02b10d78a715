#pragma once

#include <exception>
#include <string>

// A failure as the window tells it: what happened in words a Trac
// administrator knows, and the technical message (SQL, SQLite's codes, the
// file) as the detail behind it.
struct TFailureWords {
  std::string words;    // one or two sentences
  std::string details;  // the failure's message as the console shows it; empty when
                        // the words already say all of it
};

// `action` names what stopped, with a capital ("The conversion"). A
// conversion adds that what was stored stays and that a new run starts over.
TFailureWords DescribeFailure(const std::exception& failure, const std::string& action,
                              bool storedPartly);
