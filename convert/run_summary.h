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
  std::string stoppedAt;                       // the row a stopped run failed at
};
