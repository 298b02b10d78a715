#include "convert/run_summary.h"

#include "convert/shown_line.h"

namespace {

// "  what: N" and one indented line per item.
std::string ListLines(const std::string& what, const std::vector<std::string>& items) {
  std::string text = "  " + what + ": " + std::to_string(items.size()) + "\n";
  for (const std::string& item : items) text += "    " + ShownLine(item) + "\n";
  return text;
}

std::string CountLine(const std::string& what, int count) {
  return "  " + what + ": " + std::to_string(count) + "\n";
}

}  // namespace

std::string DryRunReport(const TRunSummary& summary, bool completed,
                         const std::string& legacyEncoding) {
  std::string text =
      "Dry run: the target database and the side files were left as they were.\n"
      "What the conversion would change beyond a plain copy:\n";
  text += CountLine("texts read as " + legacyEncoding + ", not UTF-8", summary.legacyTexts);
  text += ListLines("custom fields renamed", summary.renamedFields);
  text += ListLines("statuses renamed", summary.renamedStatuses);
  text += CountLine("change times moved to a free time", summary.movedChangeTimes);
  text += ListLines("milestones renamed", summary.renamedMilestones);
  text += ListLines("versions merged", summary.mergedVersions);
  text += ListLines("left out of trac-admin.commands", summary.leftOutOfCommands);
  if (completed) return text + "The conversion would complete.\n";
  const std::string where = summary.stoppedAt.empty() ? "" : " " + ShownLine(summary.stoppedAt);
  return text + "The conversion would stop" + where + ", with the message above.\n";
}
