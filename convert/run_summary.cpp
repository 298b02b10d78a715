/*
 * Turns a TRunSummary into the lines of the closing report. ReportLines builds three sections:
 * what changed beyond a plain copy, what stays behind in CVSTrac, and the files written beside the
 * database. The dryRun flag changes only the tense of the headings. DryRunReport puts those lines,
 * escaped through ShownLine, between an opening statement and a closing verdict chosen by how the
 * dry run ended.
 */
#include "convert/run_summary.h"

#include "convert/shown_line.h"

namespace {

// "  what: N" and one indented line per item.
void AddList(std::vector<std::string>& lines, const std::string& what,
             const std::vector<std::string>& items) {
  // The count comes first, so an empty list still shows as ": 0" with no item lines.
  lines.push_back("  " + what + ": " + std::to_string(items.size()));
  for (const std::string& item : items) lines.push_back("    " + item);
}

void AddCount(std::vector<std::string>& lines, const std::string& what, int count) {
  lines.push_back("  " + what + ": " + std::to_string(count));
}

}  // namespace

std::vector<std::string> ReportLines(const TRunSummary& summary, const std::string& legacyEncoding,
                                     bool dryRun) {
  std::vector<std::string> lines;
  // Only the tense of the heading depends on dryRun, and the same holds for the two later
  // headings.
  lines.emplace_back(dryRun ? "What the conversion would change beyond a plain copy:"
                            : "What the conversion changed beyond a plain copy:");
  AddCount(lines, "texts read as " + legacyEncoding + ", not UTF-8", summary.legacyTexts);
  AddList(lines, "custom fields renamed", summary.renamedFields);
  AddList(lines, "statuses renamed", summary.renamedStatuses);
  AddCount(lines, "change times moved to a free time", summary.movedChangeTimes);
  AddList(lines, "milestones renamed", summary.renamedMilestones);
  AddList(lines, "versions merged", summary.mergedVersions);
  AddList(lines, "left out of trac-admin.commands", summary.leftOutOfCommands);
  AddList(lines, "attachments renamed", summary.renamedAttachments);
  AddCount(lines, "of these numbered, their name being taken", summary.numberedAttachments);
  // When the markup is kept, none of the translation counts are shown, because no text went
  // through the translation.
  if (summary.markupKept) {
    lines.emplace_back("  texts in CVSTrac's wiki markup: kept as they were");
  } else {
    AddCount(lines, "texts translated from CVSTrac's wiki markup into Trac's", summary.markupTexts);
    AddCount(lines, "of these changed by it", summary.markupChanged);
    // The "(the first N)" note appears only when more losses were counted than places recorded;
    // for example, 120 losses with 50 places gives "120 (the first 50)".
    lines.push_back("  constructs Trac cannot show exactly, their text kept: " +
                    std::to_string(summary.markupLosses) +
                    (summary.markupLosses > static_cast<int>(summary.markupLossPlaces.size())
                         ? " (the first " + std::to_string(summary.markupLossPlaces.size()) + ")"
                         : ""));
    for (const std::string& place : summary.markupLossPlaces) lines.push_back("    " + place);
    // Only a text near SQLite's limit of a value's length gets here.
    if (!summary.markupTooLong.empty()) {
      // This list is shown only when it has items, unlike the other lists, which always show their
      // count.
      AddList(lines, "texts kept in CVSTrac's markup, too long for the target once translated",
              summary.markupTooLong);
    }
  }
  AddList(lines, "left out", summary.leftOut);
  lines.emplace_back(dryRun ? "What would stay behind in CVSTrac (Trac gets none of it):"
                            : "What stayed behind in CVSTrac (Trac got none of it):");
  // These items already carry their own counts, so they get no count heading, only one level of
  // indent.
  for (const std::string& item : summary.leftBehind) lines.push_back("  " + item);
  lines.emplace_back(dryRun ? "Files the conversion would write beside the database:"
                            : "Files the conversion wrote beside the database:");
  // Here too the entries already say what they are, so they are listed without a count.
  for (const std::string& item : summary.filesWritten) lines.push_back("  " + item);
  return lines;
}

std::string DryRunReport(const TRunSummary& summary, TDryRunEnd end,
                         const std::string& legacyEncoding) {
  std::string text =
      "Dry run: the target database, the side files and the attachment files were left as they "
      "were.\n";
  if (summary.rolledBackTargetJournal) {
    text +=
        "The target holds the journal of an interrupted run: the real run rolls it back first, "
        "as the dry run did in its copy.\n";
  }
  // This case returns before any report line, so none of the gathered counts are shown for a dry
  // run that could not go on.
  if (end == TDryRunEnd::CouldNotTell) {
    return text +
           "The dry run could not go on, for the reason above; it tells nothing of whether the "
           "conversion would complete.\n";
  }
  for (const std::string& line : ReportLines(summary, legacyEncoding, true)) {
    // ReportLines leaves escaping to its caller; here each line goes through ShownLine, so a value
    // with a line break or a control character stays on its own line.
    text += ShownLine(line) + "\n";
  }
  if (end == TDryRunEnd::Completes) return text + "The conversion would complete.\n";
  // The stop place is escaped as well; when it is empty the sentence simply reads "would stop".
  const std::string where = summary.stoppedAt.empty() ? "" : " " + ShownLine(summary.stoppedAt);
  return text + "The conversion would stop" + where + ", with the message above.\n";
}
