#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of tracport: tracport COMMAND [OPTIONS], options as
// "--name VALUE" or "--name=VALUE"; "-h"/"--help" anywhere for help and
// "--version" anywhere for the version.

// Whether the program's arguments ask for a command rather than the window.
// Without arguments, or with arguments of the window toolkit (such as
// "-platform offscreen"), the window opens.
bool WantsCommandLine(const std::vector<std::string>& args);

struct TCommandLine {
  std::string command;  // "convert", "test", "priorities", "md5"; empty for the program's help
  bool help = false;
  bool version = false;
  std::optional<std::string> source;
  std::optional<std::string> target;
  std::optional<std::string> env;
  std::optional<std::string> passwordFile;
  std::optional<std::string> passwordPerUser;
  std::optional<std::string> legacyEncoding;
  std::optional<std::string> markup;  // "trac" or "keep"
  bool dryRun = false;
};

// Parses the arguments after the program name. Throws EUsageError for an
// unknown command or option, an option the command does not take, an option
// given twice or without a value, and any further argument.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The help text of the program (empty command) or of one command.
std::string HelpText(const std::string& command);

// "tracport X.Y.Z", the answer to --version.
std::string VersionText();

// The names of the commands, in the order of the parser's own table.
std::vector<std::string> CommandNames();

// Every option spelling that some command accepts, in the order of the
// parser's own tables ("--source", ..., "-h", "--help", "--version").
std::vector<std::string> AcceptedOptions();
