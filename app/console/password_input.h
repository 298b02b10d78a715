#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the command line takes the initial password of the converted
// accounts from. The password is a secret: it is never echoed, never logged
// and never taken from the arguments, which other users can read.

// The first line of `content` without its line end (LF or CRLF).
std::string FirstLine(std::string_view content);

// The first line of the file at `path`. Throws EUsageError when it cannot be
// read.
std::string ReadPasswordFile(const std::string& path);

// The password from `passwordFile` when one is named; else, when standard
// input is a terminal, asked for twice without echo (prompts on standard
// error; a mismatch asks again, three tries); else the first line of
// standard input. Throws EUsageError when that gives no password or an
// empty one, and when the entries never matched.
std::string ObtainInitialPassword(const std::optional<std::string>& passwordFile);
