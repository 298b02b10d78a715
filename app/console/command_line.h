#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of tracport: tracport COMMAND [OPTIONS], options as
// "--name VALUE" or "--name=VALUE"; "-h"/"--help" anywhere for help and
// "-V"/"--version" anywhere for the version; "--" ends the options.

// Whether the program's arguments ask for a command rather than the window.
// Without arguments, or when the first is an option of the window toolkit
// (such as "-platform offscreen"), the window opens; anything else is the
// command line, where an unknown option is a usage error.
bool WantsCommandLine(const std::vector<std::string>& args);

// How much of a run's log the console shows.
enum class TLogDetail { Quiet, Steps, Rows };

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
  std::optional<std::string> logFile;
  bool dryRun = false;
  bool quiet = false;
  bool verbose = false;
  TLogDetail Detail() const {
    return quiet ? TLogDetail::Quiet : verbose ? TLogDetail::Rows : TLogDetail::Steps;
  }
};

// Parses the arguments after the program name. Throws EUsageError for an
// unknown command or option, an option the command does not take, an option
// given twice or without a value, options that exclude each other, and any
// further argument.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The help text of the program (empty command) or of one command.
std::string HelpText(const std::string& command);

// "tracport X.Y.Z", the answer to --version.
std::string VersionText();

// The names of the commands, in the order of the parser's own table.
std::vector<std::string> CommandNames();

// Every option spelling that some command accepts, in the order of the
// parser's own tables ("--source", ..., "-q", "--quiet", ..., "-h", "--help",
// "-V", "--version").
std::vector<std::string> AcceptedOptions();
