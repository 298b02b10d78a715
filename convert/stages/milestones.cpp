#include <string>
#include <unordered_set>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"
#include "db/ascii_case.h"

namespace {

const char* const kInsertMilestone =
    "INSERT INTO milestone (name, due, completed, description) VALUES (?, ?, ?, ?);";

// The description's opening words for a check-in marker; null when the
// check-in is neither a release ("1") nor a milestone ("2").
const char* MarkerPrefix(const std::string& marker) {
  if (marker == "1") return "Release of ";
  if (marker == "2") return "Milestone ";
  return nullptr;
}

// A branch that holds anything visible is named; otherwise its blanks are
// kept as they are, so the description ends exactly as the source had it.
std::string BranchSuffix(const std::string& branch) {
  return HasCharAboveSpace(branch) ? " on branch " + branch : branch;
}

// A check-in dated after the run is a plan: Trac shows it on the roadmap as
// due at that date, not completed. Every other one was reached at its date.
std::vector<TBoundValue> DueAndCompleted(const std::string& date, std::int64_t runTime,
                                         std::int64_t timeScale) {
  const std::int64_t seconds = NumericPosition(date, kInsertMilestone);
  const std::int64_t scaled = NumericPosition(date, kInsertMilestone, timeScale);
  if (seconds > runTime) return {TBoundValue::Integer(scaled), TBoundValue::Integer(0)};
  return {TBoundValue::Integer(0), TBoundValue::Integer(scaled)};
}

}  // namespace

void ConvertMilestones(TConversionContext& context, TRunSummary& notes) {
  TSourceRows checkins = context.SourceQuery("SELECT * FROM chng");
  const std::string read = Counted(checkins.RowCount(), "check-in", "check-ins") + " read";
  if (checkins.RowCount() == 0) {
    context.Log().Append("Milestones: " + read);
    return;
  }

  const TColumn markerColumn = checkins.Column("milestone");
  const TColumn messageColumn = checkins.Column("message");
  const TColumn branchColumn = checkins.Column("branch");
  const TColumn userColumn = checkins.Column("user");
  const TColumn dateColumn = checkins.Column("date");
  checkins.LookUpColumns();
  const std::int64_t timeScale = context.TargetSchema().TimeScale();

  // Names already given to milestones, folded to lower case: the first
  // check-in of a name wins.
  std::unordered_set<std::string> milestoneNames;
  for (long long row = 1; !checkins.AtEnd(); ++row, checkins.NextRow()) {
    context.Log().Progress("Milestones, check-ins", row, checkins.RowCount());
    const std::string marker = checkins.Text(markerColumn);
    const std::string message = checkins.Text(messageColumn);
    const char* prefix = MarkerPrefix(marker);
    // The name is the message on one line; the description keeps it whole.
    const std::string name = SingleLineName(message);
    if (prefix == nullptr || name.empty()) continue;
    if (!milestoneNames.insert(AsciiLower(name)).second) continue;
    if (name != message) notes.renamedMilestones.push_back(message + " -> " + name);

    const std::string suffix = BranchSuffix(checkins.Text(branchColumn));
    const std::string date = checkins.Text(dateColumn);
    const std::string user = checkins.Text(userColumn);
    std::vector<TBoundValue> values = DueAndCompleted(date, context.RunTime(), timeScale);
    values.insert(values.begin(), TBoundValue::Text(name));
    values.push_back(TBoundValue::Text(prefix + message + " by " + user + suffix));
    context.RunUnit(kInsertMilestone, values);
  }
  context.Log().Append(
      "Milestones: " + read + ", " +
      Counted(static_cast<long long>(milestoneNames.size()), "milestone", "milestones") +
      " written");
}
