#pragma once

#include <string>
#include <vector>

// What a run did beyond a plain copy of the source, gathered while it goes,
// and what it leaves behind: the closing report reads it. Stages add to it
// where they change a value on its way into Trac; nothing of the run depends
// on it.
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
  // Attachments under another file name: "ticket 3: old -> new".
  std::vector<std::string> renamedAttachments;
  // Of those, the ones numbered because their parent had the name already.
  int numberedAttachments = 0;
  // Texts in CVSTrac's wiki markup: kept as they are (markupKept), or
  // translated into Trac's, how many of them came out different, how many
  // constructs Trac cannot render exactly (their text kept) and the first
  // places of those.
  bool markupKept = false;
  int markupTexts = 0;
  int markupChanged = 0;
  int markupLosses = 0;
  std::vector<std::string> markupLossPlaces;
  std::vector<std::string> markupTooLong;
  // What CVSTrac holds that Trac receives nothing of, with counts:
  // "12 check-ins that are not milestones (...)".
  std::vector<std::string> leftBehind;
  // Rows of what Trac does receive that the run leaves out, with counts and
  // why: "3 ticket changes of derivedfrom, which Trac has no field for".
  std::vector<std::string> leftOut;
  // The files the run writes beside the database, with where they go:
  // "passwd: /srv/convert/passwd", "6 attachment files under /srv/trac/files".
  std::vector<std::string> filesWritten;
  std::string stoppedAt;  // the row a stopped run failed at
  // The target had a hot journal (left by a run that was killed), which a
  // dry run rolled back in its copy, as the real run's first read will.
  bool rolledBackTargetJournal = false;
};

// How a dry run ended: the conversion would complete, it would stop, or the
// dry run itself could not go on and so tells neither.
enum class TDryRunEnd { Completes, Stops, CouldNotTell };

// The body of the closing report, one line each (items indented, not yet
// escaped for showing): what the run changed beyond a plain copy, with the
// texts read in the legacy encoding counted under `legacyEncoding`, what it
// left out and what it left behind, and the files it wrote beside the
// database.
std::vector<std::string> ReportLines(const TRunSummary& summary, const std::string& legacyEncoding,
                                     bool dryRun);

// The closing report of a dry run, lines ending in "\n": what the run
// would change beyond a plain copy, what it would leave behind, and whether
// it would complete.
std::string DryRunReport(const TRunSummary& summary, TDryRunEnd end,
                         const std::string& legacyEncoding);
