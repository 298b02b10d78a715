#pragma once

#include <string>
#include <vector>

// What a run did beyond a plain copy of the source, gathered while it goes:
// the closing summary of a dry run reads it. Stages add to it where they
// change a value on its way into Trac; nothing of the run depends on it.
struct TRunSummary {
  int legacyTexts = 0;                         // texts read in the legacy encoding
  std::vector<std::string> renamedFields;      // custom fields: "label -> name"
  std::vector<std::string> renamedStatuses;    // workflow statuses: "status -> action"
  int movedChangeTimes = 0;                    // changes moved to a free time
  std::vector<std::string> renamedMilestones;  // "message -> name"
  std::vector<std::string> mergedVersions;     // "spelling -> version row"
  // Statuses and new-ticket defaults that trac-admin.commands leaves out
  // because Trac's configuration cannot hold them as they are.
  std::vector<std::string> leftOutOfCommands;
  std::string stoppedAt;  // the row a stopped run failed at
};

// The closing report of a dry run, lines ending in "\n": what the run
// would change beyond a plain copy, and whether it would complete. The
// texts read in the legacy encoding are counted under `legacyEncoding`.
std::string DryRunReport(const TRunSummary& summary, bool completed,
                         const std::string& legacyEncoding);
