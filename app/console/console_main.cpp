#include "app/console/console_main.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/console/command_line.h"
#include "app/console/console_log.h"
#include "app/console/diagnostics.h"
#include "app/console/password_input.h"
#include "app/console/usage_error.h"
#include "convert/conversion_settings.h"
#include "convert/run_conversion.h"
#include "convert/text_decoder.h"

namespace {

// SQLite creates a database file that does not exist. That is how the
// default paths behave; a path typed on the command line must exist, so that
// a typing mistake never creates an empty file or clears the wrong target.
void RequireExisting(const std::optional<std::string>& path, const char* role) {
  if (!path) return;
  std::error_code error;
  if (!std::filesystem::exists(*path, error)) {
    throw EUsageError(std::string(role) + " database \"" + *path +
                      "\" does not exist; nothing was opened");
  }
}

void RequireKnownEncoding(const std::string& encoding) {
  try {
    TTextDecoder decoder(encoding);
  } catch (const std::invalid_argument& unknown) {
    throw EUsageError(unknown.what());
  }
}

// The settings of the command: paths checked, encoding known, password read.
// Everything that can refuse happens here, before anything is opened.
TConversionSettings PrepareSettings(const TCommandLine& line) {
  TConversionSettings settings = DefaultSettings();
  if (line.legacyEncoding) {
    RequireKnownEncoding(*line.legacyEncoding);
    settings.LegacyEncoding = *line.legacyEncoding;
  }
  RequireExisting(line.source, "source");
  RequireExisting(line.target, "target");
  if (line.source) settings.SourcePath = *line.source;
  if (line.target) settings.TargetPath = *line.target;
  if (line.command == "convert")
    settings.InitialPassword = ObtainInitialPassword(line.passwordFile);
  return settings;
}

void ExecuteCommand(TLog& log, const std::string& command, const TConversionSettings& settings) {
  if (command == "convert") {
    RunConversion(log, settings);
  } else if (command == "test") {
    RunTestCommand(log, settings.TargetPath);
  } else if (command == "priorities") {
    RunShowPrioritiesCommand(log, settings.SourcePath);
  } else {
    RunMd5TestCommand(log);
  }
}

// The log's lines are all out before a failure's message follows them.
void Execute(const std::string& command, const TConversionSettings& settings) {
  TConsoleLog log;
  try {
    ExecuteCommand(log, command, settings);
  } catch (...) {
    log.Flush();
    throw;
  }
  log.Flush();
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  TConversionSettings settings;
  TCommandLine line;
  try {
    line = ParseCommandLine(args);
    if (line.help || line.version) {
      std::fputs((line.help ? HelpText(line.command) : VersionText()).c_str(), stdout);
      return 0;
    }
    settings = PrepareSettings(line);
  } catch (const EUsageError& refused) {
    std::fprintf(stderr, "tracport: %s\n", refused.what());
    return 2;
  }

  try {
    Execute(line.command, settings);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", DisplayMessage(failure.what()).c_str());
    return 1;
  }
  return 0;
}

int ReportNoWindow() {
  std::fputs(
      "tracport: this build has no window; 'tracport convert' converts on the command line "
      "('tracport --help' lists the commands)\n",
      stderr);
  return 2;
}
