#include "app/console/console_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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
#include "convert/side_file.h"
#include "convert/side_files.h"
#include "convert/text_decoder.h"
#include "convert/trac_environment.h"
#include "diagnostics/diagnostics.h"

namespace {

// A message on standard error, as every message of the program: after the
// program's name, on one line as ShownLine shows it, with the final period
// of the window's failure box.
void PrintError(const std::string& message) {
  const std::string shown = "tracport: " + DisplayMessage(message) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// The initial password of a dry run that is given none: its "passwd" goes
// with the temporary folder.
const char* const kDryRunPassword = "dry run";

// Every database the command opens must exist, named or default: opening
// never creates one, and the refusal names the file before anything opens.
void RequireExisting(const std::string& path, const char* role) {
  try {
    RequireExistingDatabase(path, role);
  } catch (const EConversionError& missing) {
    throw EUsageError(missing.what());
  }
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
  if (line.command == "convert" || line.command == "priorities") {
    RequireExisting(settings.SourcePath, "source");
  }
  if (line.command == "convert" || line.command == "test") {
    RequireExisting(settings.TargetPath, "target");
  }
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

// The last line of a text whose lines end in "\n".
std::string LastLine(const std::string& text) {
  const std::size_t start = text.rfind('\n', text.size() < 2 ? 0 : text.size() - 2);
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Runs the conversion; a dry run closes with its report on standard error,
// after the failure's message when it stops or cannot go on (quiet: its
// last line only).
int Convert(TConsoleLog& log, const TConversionSettings& settings, TLogDetail detail) {
  TRunSummary summary;
  TDryRunEnd end = TDryRunEnd::Completes;
  try {
    RunConversion(log, settings, &summary);
  } catch (const std::exception& failure) {
    if (!settings.DryRun) throw;
    log.FlushQuietly();
    PrintError(failure.what());
    end = dynamic_cast<const EDryRunError*>(&failure) != nullptr ? TDryRunEnd::CouldNotTell
                                                                 : TDryRunEnd::Stops;
  }
  if (settings.DryRun) {
    // Quiet, the report's last line is the final line.
    log.Finish(detail != TLogDetail::Quiet);
    const std::string report = DryRunReport(summary, end, settings.LegacyEncoding);
    std::fputs((detail == TLogDetail::Quiet ? LastLine(report) : report).c_str(), stderr);
  }
  return end == TDryRunEnd::Completes ? 0 : 1;
}

int ExecuteCommand(TConsoleLog& log, const TCommandLine& line,
                   const TConversionSettings& settings) {
  if (line.command == "convert") {
    return Convert(log, settings, line.Detail());
  } else if (line.command == "test") {
    RunTestCommand(log, settings.TargetPath);
  } else if (line.command == "priorities") {
    RunShowPrioritiesCommand(log, settings.SourcePath);
  } else {
    RunMd5TestCommand(log);
  }
  return 0;
}

// The --log file, made anew before anything is opened. It must not be one
// of the databases: opening it empties it.
class TLogFile {
 public:
  TLogFile(const std::optional<std::string>& path, const TConversionSettings& settings) {
    if (!path) return;
    name = *path;
    for (const std::string* database : {&settings.SourcePath, &settings.TargetPath}) {
      if (SameFile(*path, *database)) {
        throw EUsageError("the log file \"" + *path + "\" is the database \"" + *database +
                          "\"; nothing was opened");
      }
    }
    stream = std::fopen(path->c_str(), "w");
    if (stream == nullptr) {
      throw EUsageError("cannot write the log file \"" + *path + "\": " + std::strerror(errno));
    }
  }
  ~TLogFile() {
    if (stream != nullptr) std::fclose(stream);
  }
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Closes the file; a failure to store its end fails the command.
  void Close() {
    std::FILE* closing = std::exchange(stream, nullptr);
    if (closing != nullptr && std::fclose(closing) != 0) {
      throw EInOutError(InOutCause(errno) + ": the log file \"" + name + "\"");
    }
  }

  std::FILE* stream = nullptr;
  std::string name;

 private:
  static bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
};

// The log's lines are all out before a failure's message follows them.
int Execute(const TCommandLine& line, const TConversionSettings& settings, TLogFile& file) {
  TConsoleLog log(line.Detail(), ProgressFitsTheConsole(), file.stream, file.name);
  int status = 0;
  try {
    status = ExecuteCommand(log, line, settings);
    log.Finish();
    file.Close();
  } catch (...) {
    // The failure is the message to give; a log that cannot be written
    // either does not replace it.
    log.FlushQuietly();
    throw;
  }
  return status;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  TConversionSettings settings;
  TCommandLine line;
  std::optional<TLogFile> logFile;
  try {
    line = ParseCommandLine(args);
    if (line.help || line.version) {
      std::fputs((line.help ? HelpText(line.command) : VersionText()).c_str(), stdout);
      return 0;
    }
    settings = PrepareSettings(line);
    logFile.emplace(line.logFile, settings);
  } catch (const EUsageError& refused) {
    PrintError(refused.what());
    return 2;
  }

  try {
    return Execute(line, settings, *logFile);
  } catch (const std::exception& failure) {
    PrintError(failure.what());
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
