#pragma once

#include <string>
#include <string_view>

// Values for Trac's configuration file, trac.ini, as "trac-admin.commands"
// sets them and "Trac.ini.custom" declares them. trac.ini holds one value per
// line, and reading it strips the blanks at both ends of each value, so a
// value with a line break would end early and let the rest of it be read as
// configuration of its own.

// Whether trac.ini can hold `value` exactly as it is: valid UTF-8 without
// any control character (C0, DEL, C1, U+2028, U+2029) and without a blank
// (as Python, which reads the file, counts blanks) at either end.
bool IsTracIniValue(std::string_view value);

// `text` as a value trac.ini holds: every control character becomes a space,
// blanks at both ends go, and bytes that are not UTF-8 become U+FFFD. The
// result always satisfies IsTracIniValue.
std::string TracIniText(std::string_view text);

// `value`, which must satisfy IsTracIniValue, as one argument of a command
// line that `trac-admin ENV < FILE` reads back as exactly `value`.
//
// The console splits each line as a POSIX shell would (Python's shlex), but
// reading from standard input it first doubles every backslash. So the text
// stands in single quotes, where nothing is special, except that a quote
// closes them, stands in double quotes and opens them again, and a backslash
// closes them and stands alone, where the doubled backslash reads as one.
std::string TracAdminArgument(std::string_view value);
