#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/custom_field_names.h"
#include "convert/field_declarations.h"
#include "convert/fixed_enums.h"
#include "convert/numbers.h"
#include "convert/side_file.h"
#include "convert/side_files.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"
#include "convert/trac_ini_value.h"

namespace {

const char* const kClosed = "closed";

// Action names that the workflow keeps for itself.
const std::vector<std::string> kTakenActionNames{"leave", "create", "reassign"};

// The sections the commands write whole. Each is removed first, so that
// what an earlier run (or Trac's defaults) put there does not outlive the
// new one; a placeholder set just before makes sure the section exists,
// since trac-admin reports the removal of one that does not as an error.
const char* const kRewrittenSections[] = {"ticket-custom", "ticket-workflow"};
const char* const kPlaceholderOption = "tracport_rewrites";

// Trac reads a transition "a, b -> c" by splitting at the arrow and the
// commas and trimming each status, and "*" and "<none>" mean any and no
// status. A status that this would change, or that trac.ini cannot hold as
// it is, cannot be a state of the workflow.
bool IsWorkflowState(const std::string& status) {
  return !status.empty() && IsTracIniValue(status) && status.find(',') == std::string::npos &&
         status.find("->") == std::string::npos && status != "*" && status != "<none>";
}

// Section and option names are ours or made by TracFieldName: plain words
// that need no quoting. Anything else here is a fault of this program.
void RequireOptionName(const std::string& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
  });
  if (!plain) throw std::logic_error("not a plain option name for trac-admin: " + name);
}

// Every line of the file goes through here, and every value through
// TracAdminArgument: no value can end its line or reach trac-admin changed.
class TCommands {
 public:
  // `value` must be one that trac.ini holds as it is (IsTracIniValue): free
  // texts pass through TracIniText first, and names that are not are left
  // out by the caller.
  void Set(const std::string& section, const std::string& option, const std::string& value) {
    RequireOptionName(section);
    RequireOptionName(option);
    if (!IsTracIniValue(value)) {
      throw std::logic_error("a value trac.ini cannot hold for " + section + " " + option);
    }
    lines.push_back("config set " + section + " " + option + " " + TracAdminArgument(value));
  }
  // Removes the whole section, every option in it.
  void RemoveSection(const std::string& section) {
    RequireOptionName(section);
    lines.push_back("config remove " + section);
  }
  std::vector<std::string> lines;
};

void DeclareCustomFields(const TCustomFields& fields, TCommands& commands) {
  for (const TIniOption& option : FieldDeclarations(fields)) {
    commands.Set("ticket-custom", option.option, option.value);
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// One workflow action: into `status` from each of `from`.
struct TAction {
  std::string name;
  std::vector<std::string> from;
  std::string status;
  std::string label;
  const char* operation;  // null for none
};

void SetAction(TCommands& commands, const TAction& action, int order) {
  const std::string option = action.name;
  commands.Set("ticket-workflow", option, Joined(action.from) + " -> " + action.status);
  commands.Set("ticket-workflow", option + ".label", action.label);
  commands.Set("ticket-workflow", option + ".permissions", "TICKET_MODIFY");
  commands.Set("ticket-workflow", option + ".default", std::to_string(order));
  if (action.operation != nullptr) {
    commands.Set("ticket-workflow", option + ".operations", action.operation);
  }
}

class TWorkflow {
 public:
  TWorkflow(TConversionContext& context, const TStatusList& statuses,
            const std::string& initialState, TRunSummary& notes)
      : notes_(notes), initialState_(initialState) {
    for (const TStatus& status : statuses.items()) {
      if (IsWorkflowState(status.name)) {
        states_.push_back(status);
      } else {
        context.Log().Append("Status '" + status.name +
                             "' cannot be a state of Trac's workflow; Trac offers its tickets "
                             "only the reset action");
        notes.leftOutOfCommands.push_back("status '" + status.name + "'");
      }
    }
  }

  void Write(TCommands& commands) {
    commands.Set("ticket-workflow", "leave", "* -> *");
    commands.Set("ticket-workflow", "leave.operations", "leave_status");
    commands.Set("ticket-workflow", "leave.default", "1");
    commands.Set("ticket-workflow", "create", "<none> -> " + FirstStatus());
    commands.Set("ticket-workflow", "create.default", "1");

    std::vector<std::string> taken = kTakenActionNames;
    std::vector<TAction> actions = StatusActions(taken);
    // Leave comes first, then the statuses in CVSTrac's order, then reassign.
    int order = 0;
    for (const TAction& action : actions) SetAction(commands, action, order--);
    // Trac offers an action that leads to "*" only when it leaves the status.
    commands.Set("ticket-workflow", "reassign", "* -> *");
    commands.Set("ticket-workflow", "reassign.operations", "set_owner,leave_status");
    commands.Set("ticket-workflow", "reassign.permissions", "TICKET_MODIFY");
    commands.Set("ticket-workflow", "reassign.default", std::to_string(order));
  }

 private:
  // New tickets start in CVSTrac's configured initial state where the
  // project has it, else as "new" where it has that, else in its first status.
  std::string FirstStatus() const {
    for (const TStatus& status : states_) {
      if (!initialState_.empty() && status.name == initialState_) return status.name;
    }
    for (const TStatus& status : states_) {
      if (status.name == "new") return status.name;
    }
    return states_.empty() ? "new" : states_.front().name;
  }

  bool HasClosed() const {
    return std::any_of(states_.begin(), states_.end(),
                       [](const TStatus& status) { return status.name == kClosed; });
  }

  std::string ActionName(const std::string& base, std::vector<std::string>& taken) {
    std::string label = base;
    std::replace(label.begin(), label.end(), ' ', '_');
    const std::string name = TracFieldName(label, taken).name;
    taken.push_back(name);
    return name;
  }

  // Trac applies an action's operations whichever status the ticket comes
  // from. So the move into "closed" sets a resolution, and a move out of
  // "closed" is an action of its own that clears it; from any other status
  // the same label leads to the same status without touching the resolution.
  std::vector<TAction> StatusActions(std::vector<std::string>& taken) {
    const bool hasClosed = HasClosed();
    std::vector<TAction> actions;
    std::vector<TAction> reopenings;
    for (const TStatus& target : states_) {
      const std::string description = TracIniText(target.description);
      const std::string label = description.empty() ? target.name : description;
      const std::string name = ActionName(target.name, taken);
      if (name != target.name) {
        notes_.renamedStatuses.push_back(target.name + " -> " + name);
      }
      std::vector<std::string> from;
      for (const TStatus& other : states_) {
        const bool fromClosed = other.name == kClosed && target.name != kClosed;
        if (other.name != target.name && !fromClosed) from.push_back(other.name);
      }
      const char* operation = target.name == kClosed ? "set_resolution" : nullptr;
      if (!from.empty()) actions.push_back({name, from, target.name, label, operation});
      if (hasClosed && target.name != kClosed) {
        reopenings.push_back(
            {name + "_from_closed", {kClosed}, target.name, label, "del_resolution"});
      }
    }
    for (TAction& reopening : reopenings) {
      reopening.name = ActionName(reopening.name, taken);
      actions.push_back(reopening);
    }
    return actions;
  }

  TRunSummary& notes_;
  const std::string initialState_;
  std::vector<TStatus> states_;
};

// The value of an enumeration or the component that most tickets hold; on a
// tie the one Trac lists first (enumerations by their order number,
// components by name). Empty when the project has none.
std::string MostUsed(TSQLiteDatabase& target, const std::string& valuesSql,
                     const TTicketTallies::TCounts& tickets) {
  TSQLiteTable values =
      target.RunQuery("SELECT name FROM (" + valuesSql + ") ORDER BY position, name;");
  std::string mostUsed;
  long long most = -1;
  for (; !values.AtEnd(); values.NextRow()) {
    // No ticket holds a NULL name.
    const std::string name = values.ColumnText(0);
    const auto held = tickets.find(name);
    const long long count =
        held == tickets.end() || values.ColumnKind(0) == ckNull ? 0 : held->second;
    if (count > most) {
      mostUsed = name;
      most = count;
    }
  }
  return mostUsed;
}

// How many tickets of the target hold each value of `column`.
TTicketTallies::TCounts TicketsByValue(TSQLiteDatabase& target, const char* column) {
  const std::string name(column);
  TSQLiteTable counts = target.RunQuery("SELECT " + name + ", count(*) FROM ticket WHERE " + name +
                                        " IS NOT NULL GROUP BY " + name + ";");
  TTicketTallies::TCounts tickets;
  for (; !counts.AtEnd(); counts.NextRow()) {
    tickets[counts.ColumnText(0)] += std::stoll(counts.ColumnText(1));
  }
  return tickets;
}

TTicketTallies TalliesOfTarget(TSQLiteDatabase& target) {
  return {TicketsByValue(target, "type"), TicketsByValue(target, "priority"),
          TicketsByValue(target, "severity"), TicketsByValue(target, "component")};
}

std::string EnumValues(const char* type) {
  return std::string("SELECT name, CAST(value AS INTEGER) AS position FROM enum WHERE type = '") +
         type + "'";
}

// A default names a value as the tickets hold it; one that trac.ini cannot
// hold as it is would name another value, or none, so it is left out.
void SetDefault(TConversionContext& context, TCommands& commands, const std::string& option,
                const std::string& value, TRunSummary& notes) {
  if (IsTracIniValue(value)) {
    commands.Set("ticket", option, value);
    return;
  }
  context.Log().Append("The new-ticket default " + option + " '" + value +
                       "' cannot be set in Trac's configuration; it is left out");
  notes.leftOutOfCommands.push_back(option + " '" + value + "'");
}

// What CVSTrac's configuration names for new tickets; empty where it names
// nothing.
struct TSourceDefaults {
  std::string priority, severity, initialState;
};

TSourceDefaults ReadSourceDefaults(TConversionContext& context) {
  TSourceRows config = context.SourceQuery("SELECT * FROM config;");
  const TColumn name = config.Column("name");
  const TColumn value = config.Column("value");
  TSourceDefaults defaults;
  for (; !config.AtEnd(); config.NextRow()) {
    const std::string& option = config.Text(name);
    if (option == "dflt_priority") defaults.priority = config.Text(value);
    if (option == "dflt_severity") defaults.severity = config.Text(value);
    if (option == "initial_state") defaults.initialState = config.Text(value);
  }
  return defaults;
}

// The name of a configured level, when it is one of CVSTrac's five; empty
// otherwise.
std::string ConfiguredLevel(const std::string& level, const char* (*nameOf)(const std::string&)) {
  const std::optional<std::int32_t> number = LooseNumberValue(level);
  return number && *number >= 1 && *number <= 5 ? nameOf(level) : std::string();
}

void SetTicketDefaults(TConversionContext& context, const TSourceDefaults& configured,
                       const TTicketTallies& tickets, TCommands& commands, TRunSummary& notes) {
  TSQLiteDatabase& target = context.Target();
  const auto orMostUsed = [&](const std::string& name, const char* type,
                              const TTicketTallies::TCounts& counts) {
    return !name.empty() ? name : MostUsed(target, EnumValues(type), counts);
  };
  SetDefault(context, commands, "default_type",
             MostUsed(target, EnumValues("ticket_type"), tickets.type), notes);
  // CVSTrac's severity is Trac's priority and its priority Trac's severity.
  SetDefault(context, commands, "default_priority",
             orMostUsed(ConfiguredLevel(configured.severity, PriorityNameOf), "priority",
                        tickets.priority),
             notes);
  SetDefault(context, commands, "default_severity",
             orMostUsed(ConfiguredLevel(configured.priority, SeverityNameOf), "severity",
                        tickets.severity),
             notes);
  SetDefault(context, commands, "default_component",
             MostUsed(target, "SELECT name, 0 AS position FROM component", tickets.component),
             notes);
}

}  // namespace

void WriteTracAdminCommands(TConversionContext& context, const TCustomFields& fields,
                            const TStatusList& statuses, TRunSummary& notes,
                            const TTicketTallies* tickets) {
  TCommands commands;
  for (const char* section : kRewrittenSections) {
    commands.Set(section, kPlaceholderOption, "1");
    commands.RemoveSection(section);
  }
  DeclareCustomFields(fields, commands);
  const TSourceDefaults configured = ReadSourceDefaults(context);
  TWorkflow(context, statuses, configured.initialState, notes).Write(commands);
  SetTicketDefaults(context, configured, tickets ? *tickets : TalliesOfTarget(context.Target()),
                    commands, notes);
  // Closed by its destructor when a write fails, holding the complete lines.
  TSideFile file(SideFilePath(context.Settings(), kCommandsFile.name), kCommandsFile.mode,
                 SideFileStoreOf(context.Settings()));
  for (const std::string& line : commands.lines) file.WriteLine(line, "\n");
  file.Close();
  context.Log().Append(std::string(kCommandsFile.name) + ": " +
                       std::to_string(commands.lines.size()) +
                       " commands for custom fields, workflow and new-ticket defaults");
}
