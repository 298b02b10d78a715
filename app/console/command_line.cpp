/*
 * Parses the program's arguments into a TCommandLine and builds the help texts, all from the
 * static tables kOptions, kCommands and kGeneralOptions, so that parsing, help and the lists of
 * names and spellings stay in step. ParseCommandLine splits off whatever follows "--", lets a help
 * or version switch anywhere before it answer at once, takes the first argument as the command and
 * hands each further argument to ReadOption. ReadOption stores a value or sets a switch through
 * the member pointers of the matching TOptionSpec. Every refusal is an EUsageError that names the
 * argument. WantsCommandLine decides beforehand whether the window's toolkit gets the arguments
 * instead.
 */
#include "app/console/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "app/console/usage_error.h"
#include "convert/conversion_settings.h"
#include "convert/side_files.h"
#include "tracport_version.h"

namespace {

// An option of some commands: one with a value (valueName and value set) or
// a switch (flag set).
struct TOptionSpec {
  const char* name;
  const char* shortName;  // "-q", or nullptr
  const char* valueName;
  const char* description;
  // Each entry sets exactly one of value and flag. ReadOption treats a null flag as a value option
  // and then stores through value, so a new entry needs one of the two.
  std::optional<std::string> TCommandLine::*value = nullptr;
  bool TCommandLine::*flag = nullptr;
};

// The help lists a command's options in this order. Which command accepts which option is decided
// by the name lists in kCommands, not here. Continuation lines of a description carry their own
// leading spaces so that they line up under the padded head that HelpLine writes.
const TOptionSpec kOptions[] = {
    {"--source", nullptr, "FILE",
     "the CVSTrac database\n"
     "                          (default: devel.db in the current directory)",
     &TCommandLine::source},
    {"--target", nullptr, "FILE",
     "the Trac database\n"
     "                          (default: trac.db in the current directory)",
     &TCommandLine::target},
    {"--env", nullptr, "ENV",
     "a Trac environment (the folder 'trac-admin ENV initenv'\n"
     "                          made): converts into ENV/db/trac.db and writes the\n"
     "                          attachment files into ENV",
     &TCommandLine::env},
    {"--password-file", nullptr, "FILE",
     "read the initial password from the first line of FILE\n"
     "                          (its line end, LF or CRLF, is not part of it)",
     &TCommandLine::passwordFile},
    {"--password-per-user", nullptr, "FILE",
     "give every account a random initial password of its own\n"
     "                          and write them to FILE, one 'user password' line\n"
     "                          each, readable by its owner only",
     &TCommandLine::passwordPerUser},
    {"--legacy-encoding", nullptr, "NAME",
     "how source bytes that are not UTF-8 are read: any\n"
     "                          single-byte encoding iconv knows (default:\n"
     "                          WINDOWS-1252)",
     &TCommandLine::legacyEncoding},
    {"--markup", nullptr, "trac|keep",
     "CVSTrac's wiki markup in wiki pages, descriptions and\n"
     "                          remarks: translated into Trac's (trac, the\n"
     "                          default) or copied unchanged (keep)",
     &TCommandLine::markup},
    {"--dry-run", nullptr, nullptr,
     "convert into a copy of the Trac database in memory and\n"
     "                          throw the side files away: nothing changes",
     nullptr, &TCommandLine::dryRun},
    {"--quiet", "-q", nullptr,
     "show only failures and the last line (\"Conversion\n"
     "                          Completed\"); no progress line",
     nullptr, &TCommandLine::quiet},
    {"--verbose", "-v", nullptr, "show a line for every row converted, not only one per step",
     nullptr, &TCommandLine::verbose},
    {"--log", nullptr, "FILE",
     "also write the whole log, a line for every row, to FILE\n"
     "                          (made anew; whatever -q or -v show)",
     &TCommandLine::logFile},
};

struct TCommandDescription {
  const char* name;
  const char* summary;
  // These are long names from kOptions. Takes compares against them after FindOption has resolved
  // a short name, so "-q" is accepted wherever "--quiet" is listed.
  std::vector<std::string_view> options;
  const char* details;
  // When set, HelpText adds the side-file section, which SideFilesHelp builds from kSideFiles.
  bool writesSideFiles = false;
};

// CommandNames and the program's help list the commands in this order.
const TCommandDescription kCommands[] = {
    {"convert",
     "convert the CVSTrac database into the Trac database",
     {"--source", "--target", "--env", "--password-file", "--password-per-user",
      "--legacy-encoding", "--markup", "--dry-run", "--quiet", "--verbose", "--log"},
     "Clears the Trac tables that the conversion fills, then converts users,\n"
     "enumerations, milestones, tickets, ticket changes, wiki pages and\n"
     "attachments. The log goes to standard output: a line for each step with\n"
     "what it read and wrote, on a terminal a progress line that is redrawn in\n"
     "place, and at the end the closing report (what was renamed, merged,\n"
     "decoded, moved or left out, and where the side files went), then\n"
     "\"Conversion Completed\". The side files below go to the current\n"
     "directory. The CVSTrac database is only read. Neither database is ever\n"
     "created: both must exist.\n"
     "\n"
     "With --env the attachment files go into the environment; with --target\n"
     "they go into files/attachments (Trac 1.0 and later) or attachments (older\n"
     "Trac) in the current directory, to be copied into the environment. Check-ins\n"
     "that are not milestones, reports, cross references and colours stay behind;\n"
     "the log counts them.\n"
     "\n"
     "The initial password of every converted account is never taken from the\n"
     "command line. It is read from --password-file; else, on a terminal, it is\n"
     "asked for twice without echo; else the first line of standard input is\n"
     "used. Without a password nothing is opened or changed. With\n"
     "--password-per-user instead, every account gets a random password of its\n"
     "own (16 letters and digits, none that look alike), listed in FILE for you\n"
     "to hand out; CVSTrac's user anonymous gets none, as it is no account.\n"
     "\n"
     "Try it first with --dry-run: the same run with the same log, but the Trac\n"
     "database and the current directory stay as they are. The closing report\n"
     "goes to standard error and lists what the run would change; the\n"
     "exit status tells whether it would complete. A dry run reads the password\n"
     "from --password-file when one is named, and asks for none otherwise; it\n"
     "writes no FILE of --password-per-user.\n",
     true},
    {"test",
     "show the column kinds of the Trac database's ticket table",
     {"--target"},
     "Logs the kinds of the first five columns of the first ticket row:\n"
     "0 NULL, 1 integer, 2 float, 3 text, 4 blob, 5 none. Changes nothing.\n"},
    {"priorities",
     "list the distinct priorities of the CVSTrac database's tickets",
     {"--source"},
     "Logs how many distinct priorities the tickets have, then at most nine of\n"
     "them. Changes nothing.\n"},
    {"md5",
     "check the MD5 routine against a known digest",
     {},
     "Logs a known digest and the digest the routine computes for its sample;\n"
     "the two lines are equal when the routine is right. Opens no database.\n"},
};

// Options that every command takes, and the program without a command too.
// Each answers instead of running the command.
struct TGeneralOption {
  std::vector<std::string_view> spellings;
  const char* description;
  // The member of TCommandLine that ParseCommandLine sets when any spelling appears before "--".
  bool TCommandLine::*flag;
};

const TGeneralOption kGeneralOptions[] = {
    {{"-h", "--help"}, "show this help", &TCommandLine::help},
    {{"-V", "--version"}, "show the version", &TCommandLine::version},
};

const char* const kExitStatus =
    "Exit status: 0 done, 1 the command failed (the message is on standard\n"
    "error), 2 refused: a usage error, a database that does not exist, no\n"
    "initial password or an unknown or multi-byte legacy encoding.\n";

// Matches the whole argument, so "--help=x" is not a general option. It then reaches ReadOption as
// an unknown option.
const TGeneralOption* FindGeneralOption(std::string_view arg) {
  for (const TGeneralOption& option : kGeneralOptions) {
    for (std::string_view spelling : option.spellings) {
      if (arg == spelling) return &option;
    }
  }
  return nullptr;
}

// "NAME" and its description, as the help lists options and files.
std::string HelpLine(std::string head, const std::string& description) {
  // Pads the head to 24 columns, so that every description starts in the same column.
  head.resize(24, ' ');
  return "  " + head + description + "\n";
}

// The general options as the help lists them.
std::string GeneralOptionsHelp() {
  std::string text;
  for (const TGeneralOption& option : kGeneralOptions) {
    std::string head;
    for (std::string_view spelling : option.spellings) {
      // Joins the spellings with commas, giving for example "-h, --help".
      head += (head.empty() ? "" : ", ") + std::string(spelling);
    }
    text += HelpLine(head, option.description);
  }
  return text;
}

// The side files of a run, from the one list of them.
std::string SideFilesHelp() {
  std::string text = "\nSide files:\n";
  for (const TSideFileKind& file : kSideFiles) text += HelpLine(file.name, file.purpose);
  return text;
}

// The option's name, without a "=VALUE" part.
std::string_view OptionName(std::string_view arg) { return arg.substr(0, arg.find('=')); }

// Matches the long or the short name. The caller must already have stripped any "=VALUE" part,
// which OptionName does.
const TOptionSpec* FindOption(std::string_view name) {
  for (const TOptionSpec& option : kOptions) {
    if (name == option.name || (option.shortName != nullptr && name == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

// The options of the window toolkit: the first argument being one of them
// (with one dash or two) means the window, whose toolkit reads them.
bool IsToolkitOption(std::string_view arg) {
  static constexpr std::string_view kToolkitOptions[] = {"platform",
                                                         "platformpluginpath",
                                                         "platformtheme",
                                                         "plugin",
                                                         "display",
                                                         "geometry",
                                                         "qwindowgeometry",
                                                         "qwindowicon",
                                                         "qwindowtitle",
                                                         "reverse",
                                                         "session",
                                                         "style",
                                                         "stylesheet",
                                                         "widgetcount",
                                                         "nograb",
                                                         "dograb",
                                                         "sync",
                                                         "qmljsdebugger"};
  // Strips two dashes or one, then any "=VALUE" part. "-platform" becomes "platform" and
  // "--style=x" becomes "style", both matches. A bare "--" becomes empty and matches nothing. An
  // argument without a dash is never a toolkit option.
  if (arg.rfind("--", 0) == 0) {
    arg.remove_prefix(2);
  } else if (arg.rfind("-", 0) == 0) {
    arg.remove_prefix(1);
  } else {
    return false;
  }
  arg = arg.substr(0, arg.find('='));
  for (std::string_view option : kToolkitOptions) {
    if (arg == option) return true;
  }
  return false;
}

// "--" ends the options: what follows it is no option, whatever it looks like.
constexpr std::string_view kEndOfOptions = "--";

// A lone "-" is not an option, so ParseCommandLine reports it as an unexpected argument.
bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

const TCommandDescription* FindCommand(std::string_view name) {
  for (const TCommandDescription& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

bool Takes(const TCommandDescription& command, std::string_view option) {
  return std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

// Adds the quotes only; quotes inside the text stay as they are.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Reads one option at args[index], with its value, into `line`; returns the
// index of the last argument it used.
std::size_t ReadOption(const std::vector<std::string>& args, std::size_t index,
                       const TCommandDescription& command, TCommandLine& line) {
  const std::string& arg = args[index];
  const std::string_view given = OptionName(arg);
  const TOptionSpec* option = FindOption(given);
  if (option == nullptr) {
    throw EUsageError("unknown option " + Quoted(given) + "; see tracport " + command.name +
                      " --help");
  }
  // Messages name the option as the help lists it.
  const std::string_view name = option->name;
  // The check uses the long name even when the short one was typed, because the command lists long
  // names only.
  if (!Takes(command, name)) {
    throw EUsageError(Quoted(command.name) + " does not take the option " + std::string(name));
  }
  if (option->flag != nullptr) {
    // For example "-q=1" has the name "-q", which is shorter than the argument, so a value was
    // attached to a switch.
    if (given.size() < arg.size()) {
      throw EUsageError("the option " + std::string(name) + " takes no value");
    }
    bool& flag = line.*(option->flag);
    // "-q --quiet" also counts as twice, because both spellings set the same member.
    if (flag) throw EUsageError("the option " + std::string(name) + " is given twice");
    flag = true;
    return index;
  }
  std::string value;
  // "--source=a.db" yields "a.db" from the same argument. "--source a.db" consumes the next
  // argument, whatever it looks like, and advances index so that the caller's loop skips it.
  // "--source=" and a final "--source" leave the value empty.
  if (given.size() < arg.size()) {
    value = arg.substr(given.size() + 1);
  } else if (index + 1 < args.size()) {
    value = args[++index];
  }
  if (value.empty()) throw EUsageError("the option " + std::string(name) + " needs a value");
  std::optional<std::string>& field = line.*(option->value);
  if (field) throw EUsageError("the option " + std::string(name) + " is given twice");
  field = value;
  return index;
}

}  // namespace

// No arguments means the window. A bare "--" is not a toolkit option, so it selects the command
// line.
bool WantsCommandLine(const std::vector<std::string>& args) {
  return !args.empty() && !IsToolkitOption(args.front());
}

TCommandLine ParseCommandLine(const std::vector<std::string>& allArgs) {
  // Everything after "--" is an operand; tracport takes none but the command.
  const auto end = std::find(allArgs.begin(), allArgs.end(), kEndOfOptions);
  const std::vector<std::string> args(allArgs.begin(), end);
  // The "--" itself belongs to neither vector. Without one, operands stays empty.
  std::vector<std::string> operands(end == allArgs.end() ? end : end + 1, allArgs.end());

  TCommandLine line;
  // Help and version win over every other argument, so a half-typed line
  // still shows them: the command's help after a command, else the
  // program's. Help wins over the version.
  for (const std::string& arg : args) {
    // Only arguments before "--" count, so "tracport md5 -- --help" does not show help.
    if (const TGeneralOption* option = FindGeneralOption(arg)) line.*(option->flag) = true;
  }
  // With nothing before "--", the command is the first operand. For example "tracport -- md5" runs
  // md5.
  const std::string* commandName = !args.empty()       ? &args.front()
                                   : !operands.empty() ? &operands.front()
                                                       : nullptr;
  const TCommandDescription* command = commandName ? FindCommand(*commandName) : nullptr;
  // No command name at all means the program's help. Setting version to !help makes help win when
  // both were given.
  line.help = line.help || commandName == nullptr;
  if (line.help || line.version) {
    line.version = !line.help;
    // An unknown name leaves command empty, so HelpText shows the program's help.
    if (command != nullptr) line.command = command->name;
    return line;
  }
  if (command == nullptr) {
    // Gives one message for each case. A name taken from the operands, or one without a leading
    // dash, is an unknown command. A known option such as "--source" in first place gets the order
    // hint. Anything else is an unknown option.
    if (args.empty() || !LooksLikeOption(*commandName)) {
      throw EUsageError("unknown command " + Quoted(*commandName) + "; see tracport --help");
    }
    if (FindOption(OptionName(*commandName))) {
      throw EUsageError("the command comes first: tracport COMMAND [OPTIONS]");
    }
    throw EUsageError("unknown option " + Quoted(OptionName(*commandName)) +
                      "; see tracport --help");
  }
  line.command = command->name;
  // The command came from the operands, so it is removed; anything still left there is refused
  // below.
  if (args.empty()) operands.erase(operands.begin());
  // Starts at 1 because args[0] is the command. ReadOption returns the index of the last argument
  // it consumed, and ++index moves past it.
  for (std::size_t index = 1; index < args.size(); ++index) {
    if (!LooksLikeOption(args[index])) {
      throw EUsageError("unexpected argument " + Quoted(args[index]));
    }
    index = ReadOption(args, index, *command, line);
  }
  if (!operands.empty()) throw EUsageError("unexpected argument " + Quoted(operands.front()));
  // The check runs after every argument is read, so the order of -q and -v does not matter.
  if (line.quiet && line.verbose) {
    throw EUsageError("the options --quiet and --verbose exclude each other");
  }
  return line;
}

// An empty or unknown name gives the program's help, which lists every command. A known name gives
// that command's help.
std::string HelpText(const std::string& commandName) {
  const TCommandDescription* command = FindCommand(commandName);
  if (command == nullptr) {
    std::string text =
        "Usage: tracport [COMMAND [OPTIONS]]\n"
        "\n"
        "Converts a CVSTrac project database into an existing Trac database.\n"
        "Without a command the window opens. Unless named with --source and\n"
        "--target, the databases are devel.db and trac.db in the current\n"
        "directory:\n  " +
        CurrentFolder() +
        "\n"
        "Neither is ever created: a command refuses a database that does not\n"
        "exist.\n"
        "\n"
        "Commands:\n";
    for (const TCommandDescription& described : kCommands) {
      std::string name = described.name;
      // Pads command names to 13 columns, so that the summaries line up.
      name.resize(13, ' ');
      text += "  " + name + described.summary + "\n";
    }
    text += "\nOptions of every command, also without one:\n" + GeneralOptionsHelp() +
            "\nRun 'tracport COMMAND --help' for the options of a command.\n"
            "The manual page: man tracport\n\n";
    return text + kExitStatus;
  }

  std::string summary = command->summary;
  // This assumes a summary starts with a lowercase ASCII letter. It is turned into the uppercase
  // one by shifting the character code.
  summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
  std::string text = "Usage: tracport " + std::string(command->name) +
                     (command->options.empty() ? "" : " [OPTIONS]") + "\n\n" + summary + ".\n\n" +
                     command->details +
                     (command->writesSideFiles ? SideFilesHelp() : std::string()) + "\nOptions:\n";
  // Lists options in kOptions order, not in the order of the command's own list, and shows a short
  // name before the long one.
  for (const TOptionSpec& option : kOptions) {
    if (!Takes(*command, option.name)) continue;
    std::string head = option.shortName ? std::string(option.shortName) + ", " : "";
    head += option.name;
    if (option.valueName != nullptr) head += std::string(" ") + option.valueName;
    text += HelpLine(head, option.description);
  }
  return text + GeneralOptionsHelp() + "\n" + kExitStatus;
}

std::string VersionText() { return std::string("tracport ") + TRACPORT_VERSION + "\n"; }

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const TCommandDescription& command : kCommands) names.emplace_back(command.name);
  return names;
}

// Lists the short name before the long one for each option, then the general spellings. The header
// documents this order.
std::vector<std::string> AcceptedOptions() {
  std::vector<std::string> names;
  for (const TOptionSpec& option : kOptions) {
    if (option.shortName != nullptr) names.emplace_back(option.shortName);
    names.emplace_back(option.name);
  }
  for (const TGeneralOption& option : kGeneralOptions) {
    names.insert(names.end(), option.spellings.begin(), option.spellings.end());
  }
  return names;
}
