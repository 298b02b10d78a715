#include "app/console/console_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/console/command_line.h"
#include "app/console/console_log.h"
#include "app/console/password_input.h"
#include "app/console/usage_error.h"
#include "app/display_message.h"
#include "convert/conversion_error.h"
#include "convert/conversion_settings.h"
#include "convert/run_conversion.h"
#include "convert/shown_line.h"
#include "convert/side_files.h"
#include "convert/text_decoder.h"
#include "convert/trac_environment.h"
#include "diagnostics/diagnostics.h"

namespace {

// A message on standard error, on one line as ShownLine shows it.
void PrintError(const std::string& message) {
  const std::string shown = ShownLine(message) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// The initial password of a dry run that is given none: its "passwd" goes
// with the temporary folder.
const char* const kDryRunPassword = "dry run";

// SQLite creates a database file that does not exist. That is how the
// default paths behave; a path typed on the command line must exist, so that
// a typing mistake never creates an empty file or clears the wrong target.
// A path that cannot be looked at (a folder on the way without the right to
// enter it, for example) is named as such, not as missing.
void RequireExisting(const std::optional<std::string>& path, const char* role) {
  if (!path) return;
  struct stat status {};
  if (stat(path->c_str(), &status) == 0) return;
  const int error = errno;
  const std::string what = std::string(role) + " database \"" + *path + "\"";
  if (error == ENOENT) throw EUsageError(what + " does not exist; nothing was opened");
  throw EUsageError(what + " cannot be reached (" + std::strerror(error) + "); nothing was opened");
}

void RequireDistinct(const TConversionSettings& settings) {
  try {
    RequireDistinctDatabases(settings);
  } catch (const EConversionError& same) {
    throw EUsageError(same.what());
  }
}

void RequireKnownEncoding(const std::string& encoding) {
  try {
    TTextDecoder decoder(encoding);
  } catch (const std::invalid_argument& unknown) {
    throw EUsageError(unknown.what());
  }
}

// The file of the accounts' own passwords must be none that the run reads
// or writes otherwise: it would overwrite a database, a side file or the
// files it names.
void RequireOwnFileForPasswords(const std::string& path, const TConversionSettings& settings) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
  if (error) return;  // the run names what is wrong with it
  std::vector<std::string> others{settings.SourcePath, settings.TargetPath};
  for (const TSideFileKind& kind : kSideFiles) others.push_back(SideFilePath(settings, kind.name));
  for (const std::string& other : others) {
    if (std::filesystem::weakly_canonical(other, error) == file && !error) {
      throw EUsageError("--password-per-user names \"" + path +
                        "\", which the conversion reads or writes otherwise: name another file");
    }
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
  if (line.markup) {
    if (*line.markup != "trac" && *line.markup != "keep") {
      throw EUsageError(
          "--markup takes trac (translate CVSTrac's wiki markup) or keep (copy it "
          "unchanged), not \"" +
          *line.markup + "\"");
    }
    settings.KeepMarkup = *line.markup == "keep";
  }
  RequireExisting(line.source, "source");
  RequireExisting(line.target, "target");
  if (line.source) settings.SourcePath = *line.source;
  if (line.target) settings.TargetPath = *line.target;
  if (line.env) {
    if (line.target) throw EUsageError("--env and --target both name the Trac database: give one");
    if (const std::string problem = TracEnvironmentProblem(*line.env); !problem.empty()) {
      throw EUsageError(problem);
    }
    settings.TargetPath = EnvironmentDatabase(*line.env);
    settings.AttachmentFolder = *line.env;
  }
  settings.DryRun = line.dryRun;
  if (line.command == "convert") {
    RequireDistinct(settings);
    if (line.passwordPerUser) {
      if (line.passwordFile) {
        throw EUsageError(
            "--password-file gives every account the same password, --password-per-user each "
            "its own: give one");
      }
      RequireOwnFileForPasswords(*line.passwordPerUser, settings);
      settings.PasswordPerUserPath = *line.passwordPerUser;
      return settings;
    }
    // A dry run throws "passwd" away, so it asks for no password; one named
    // by a file is still read, so that a file the real run could not read
    // is refused alike.
    settings.InitialPassword = line.dryRun && !line.passwordFile
                                   ? kDryRunPassword
                                   : ObtainInitialPassword(line.passwordFile);
  }
  return settings;
}

// Runs the conversion; a dry run closes with its report on standard error,
// after the failure's message when it stops or cannot go on.
int Convert(TLog& log, const TConversionSettings& settings) {
  TRunSummary summary;
  TDryRunEnd end = TDryRunEnd::Completes;
  try {
    RunConversion(log, settings, &summary);
  } catch (const std::exception& failure) {
    if (!settings.DryRun) throw;
    log.Flush();
    PrintError(DisplayMessage(failure.what()));
    end = dynamic_cast<const EDryRunError*>(&failure) != nullptr ? TDryRunEnd::CouldNotTell
                                                                 : TDryRunEnd::Stops;
  }
  if (settings.DryRun) {
    std::fputs(DryRunReport(summary, end, settings.LegacyEncoding).c_str(), stderr);
  }
  return end == TDryRunEnd::Completes ? 0 : 1;
}

int ExecuteCommand(TLog& log, const std::string& command, const TConversionSettings& settings) {
  if (command == "convert") {
    return Convert(log, settings);
  } else if (command == "test") {
    RunTestCommand(log, settings.TargetPath);
  } else if (command == "priorities") {
    RunShowPrioritiesCommand(log, settings.SourcePath);
  } else {
    RunMd5TestCommand(log);
  }
  return 0;
}

// The log's lines are all out before a failure's message follows them.
int Execute(const std::string& command, const TConversionSettings& settings) {
  TConsoleLog log;
  int status = 0;
  try {
    status = ExecuteCommand(log, command, settings);
  } catch (...) {
    // The failure is the message to give; a log that cannot be written
    // either does not replace it.
    log.FlushQuietly();
    throw;
  }
  log.Flush();
  return status;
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
    PrintError(std::string("tracport: ") + refused.what());
    return 2;
  }

  try {
    return Execute(line.command, settings);
  } catch (const std::exception& failure) {
    PrintError(DisplayMessage(failure.what()));
    return 1;
  }
}

int ReportNoWindow() {
  std::fputs(
      "tracport: the window is not installed (tracport-gui); 'tracport convert' converts on the "
      "command line ('tracport --help' lists the commands)\n",
      stderr);
  return 2;
}
