#pragma once

#include <string>

#include "convert/log.h"

// The three diagnostic commands. Each writes only to the log; the two
// database commands open a connection of their own and close it again.
// Failures leave as exceptions, for the front end to show.

// "test": the kinds of the first five columns of the target's ticket table.
void RunTestCommand(TLog& log, const std::string& targetPath);
// "show priorities": the distinct priorities of the source's tickets.
void RunShowPrioritiesCommand(TLog& log, const std::string& sourcePath);
// "md5 test": a fixed digest, then the digest the routine computes for it.
void RunMd5TestCommand(TLog& log);
