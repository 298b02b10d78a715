#pragma once

#include <string>
#include <string_view>

// How every line a person reads shows a text: the console's log (terminal,
// file or pipe), the window's log, failure messages and reports. Control
// characters and line breaks are written as escapes, so one line is always
// one line and no value can forge another or drive a terminal:
//   tab, line feed, carriage return     \t \n \r
//   other C0 controls and DEL           \x00 .. \x1f, \x7f
//   C1 controls, U+2028, U+2029         \u0080 .. \u009f, \u2028, \u2029
//   a byte that is not part of UTF-8    \xHH
// Everything else, backslashes included, stays as it is. The result is valid
// UTF-8 without control characters, and showing it again changes nothing.
std::string ShownLine(std::string_view text);
// The same, appended to `shown`: for a log that gathers many lines in one
// string.
void AppendShownLine(std::string& shown, std::string_view text);
