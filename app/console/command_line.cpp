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
  const char* valueName;
  const char* description;
  std::optional<std::string> TCommandLine::*value = nullptr;
  bool TCommandLine::*flag = nullptr;
};

const TOptionSpec kOptions[] = {
    {"--source", "FILE",
     "the CVSTrac database\n"
     "                          (default: devel.db beside the executable)",
     &TCommandLine::source},
    {"--target", "FILE",
     "the Trac database\n"
     "                          (default: trac.db beside the executable)",
     &TCommandLine::target},
    {"--env", "ENV",
     "a Trac environment (the folder 'trac-admin ENV initenv'\n"
     "                          made): converts into ENV/db/trac.db and writes the\n"
     "                          attachment files into ENV",
     &TCommandLine::env},
    {"--password-file", "FILE",
     "read the initial password from the first line of FILE\n"
     "                          (its line end, LF or CRLF, is not part of it)",
     &TCommandLine::passwordFile},
    {"--password-per-user", "FILE",
     "give every account a random initial password of its own\n"
     "                          and write them to FILE, one 'user password' line\n"
     "                          each, readable by its owner only",
     &TCommandLine::passwordPerUser},
    {"--legacy-encoding", "NAME",
     "how source bytes that are not UTF-8 are read: any\n"
     "                          single-byte encoding iconv knows (default:\n"
     "                          WINDOWS-1252)",
     &TCommandLine::legacyEncoding},
    {"--markup", "trac|keep",
     "CVSTrac's wiki markup in wiki pages, descriptions and\n"
     "                          remarks: translated into Trac's (trac, the\n"
     "                          default) or copied unchanged (keep)",
     &TCommandLine::markup},
    {"--dry-run", nullptr,
     "convert into a copy of the Trac database in memory and\n"
     "                          throw the side files away: nothing changes",
     nullptr, &TCommandLine::dryRun},
};

struct TCommandDescription {
  const char* name;
  const char* summary;
  std::vector<std::string_view> options;
  const char* details;
  bool writesSideFiles = false;
};

const TCommandDescription kCommands[] = {
    {"convert",
     "convert the CVSTrac database into the Trac database",
     {"--source", "--target", "--env", "--password-file", "--password-per-user",
      "--legacy-encoding", "--markup", "--dry-run"},
     "Clears the Trac tables that the conversion fills, then converts users,\n"
     "enumerations, milestones, tickets, ticket changes, wiki pages and\n"
     "attachments. The log goes to standard output; the side files below go to\n"
     "the current directory. The CVSTrac database is only read.\n"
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
     "database and the current directory stay as they are. A closing summary on\n"
     "standard error lists what the run would change beyond a plain copy; the\n"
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
  bool TCommandLine::*flag;
};

const TGeneralOption kGeneralOptions[] = {
    {{"-h", "--help"}, "show this help", &TCommandLine::help},
    {{"--version"}, "show the version", &TCommandLine::version},
};

const char* const kExitStatus =
    "Exit status: 0 done, 1 the command failed (the message is on standard\n"
    "error), 2 refused: a usage error, a named file that does not exist, no\n"
    "initial password or an unknown or multi-byte legacy encoding.\n";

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
  head.resize(24, ' ');
  return "  " + head + description + "\n";
}

// The general options as the help lists them.
std::string GeneralOptionsHelp() {
  std::string text;
  for (const TGeneralOption& option : kGeneralOptions) {
    std::string head;
    for (std::string_view spelling : option.spellings) {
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

const TOptionSpec* FindOption(std::string_view name) {
  for (const TOptionSpec& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const TCommandDescription* FindCommand(std::string_view name) {
  for (const TCommandDescription& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

bool Takes(const TCommandDescription& command, std::string_view option) {
  return std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Reads one option at args[index], with its value, into `line`; returns the
// index of the last argument it used.
std::size_t ReadOption(const std::vector<std::string>& args, std::size_t index,
                       const TCommandDescription& command, TCommandLine& line) {
  const std::string& arg = args[index];
  const std::string_view name = OptionName(arg);
  const TOptionSpec* option = FindOption(name);
  if (option == nullptr) {
    throw EUsageError("unknown option " + Quoted(name) + "; see tracport " + command.name +
                      " --help");
  }
  if (!Takes(command, name)) {
    throw EUsageError(Quoted(command.name) + " does not take the option " + std::string(name));
  }
  if (option->flag != nullptr) {
    if (name.size() < arg.size()) {
      throw EUsageError("the option " + std::string(name) + " takes no value");
    }
    bool& flag = line.*(option->flag);
    if (flag) throw EUsageError("the option " + std::string(name) + " is given twice");
    flag = true;
    return index;
  }
  std::string value;
  if (name.size() < arg.size()) {
    value = arg.substr(name.size() + 1);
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

bool WantsCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& first = args.front();
  // Our own options in front of a command still mean the command line, so
  // that the mistake is named instead of opening the window.
  return first.empty() || first[0] != '-' || FindGeneralOption(first) ||
         FindOption(OptionName(first));
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  // Help and version win over every other argument, so a half-typed line
  // still shows them: the command's help after a command, else the
  // program's. Help wins over the version.
  for (const std::string& arg : args) {
    if (const TGeneralOption* option = FindGeneralOption(arg)) line.*(option->flag) = true;
  }
  line.help = line.help || args.empty();
  const TCommandDescription* command = args.empty() ? nullptr : FindCommand(args.front());
  if (line.help || line.version) {
    line.version = !line.help;
    if (command != nullptr) line.command = command->name;
    return line;
  }
  if (command == nullptr) {
    if (FindOption(OptionName(args.front()))) {
      throw EUsageError("the command comes first: tracport COMMAND [OPTIONS]");
    }
    throw EUsageError("unknown command " + Quoted(args.front()) + "; see tracport --help");
  }
  line.command = command->name;
  for (std::size_t index = 1; index < args.size(); ++index) {
    if (args[index].rfind("-", 0) != 0) {
      throw EUsageError("unexpected argument " + Quoted(args[index]));
    }
    index = ReadOption(args, index, *command, line);
  }
  return line;
}

std::string HelpText(const std::string& commandName) {
  const TCommandDescription* command = FindCommand(commandName);
  if (command == nullptr) {
    std::string text =
        "Usage: tracport [COMMAND [OPTIONS]]\n"
        "\n"
        "Converts a CVSTrac project database into an existing Trac database.\n"
        "Without a command the window opens; the databases are devel.db and\n"
        "trac.db in the folder of the executable:\n  " +
        ExecutableFolder() +
        "\n"
        "\n"
        "Commands:\n";
    for (const TCommandDescription& described : kCommands) {
      std::string name = described.name;
      name.resize(13, ' ');
      text += "  " + name + described.summary + "\n";
    }
    text += "\nOptions of every command, also without one:\n" + GeneralOptionsHelp() +
            "\nRun 'tracport COMMAND --help' for the options of a command.\n"
            "The manual page: man tracport\n\n";
    return text + kExitStatus;
  }

  std::string summary = command->summary;
  summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
  std::string text = "Usage: tracport " + std::string(command->name) +
                     (command->options.empty() ? "" : " [OPTIONS]") + "\n\n" + summary + ".\n\n" +
                     command->details +
                     (command->writesSideFiles ? SideFilesHelp() : std::string()) + "\nOptions:\n";
  for (const TOptionSpec& option : kOptions) {
    if (!Takes(*command, option.name)) continue;
    std::string head = option.name;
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

std::vector<std::string> AcceptedOptions() {
  std::vector<std::string> names;
  for (const TOptionSpec& option : kOptions) names.emplace_back(option.name);
  for (const TGeneralOption& option : kGeneralOptions) {
    names.insert(names.end(), option.spellings.begin(), option.spellings.end());
  }
  return names;
}
