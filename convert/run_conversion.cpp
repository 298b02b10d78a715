#include "convert/run_conversion.h"

#include <ctime>
#include <string>
#include <vector>

#include "convert/attachment_names.h"
#include "convert/attachment_tree.h"
#include "convert/conversion_context.h"
#include "convert/side_file.h"
#include "convert/side_files.h"
#include "convert/stages/stages.h"
#include "convert/target_page_cache.h"

namespace {

// A planted link or folder under a side file's name is refused before the
// target changes, not halfway through the run.
void RequireReplaceableSideFiles(const TConversionSettings& settings) {
  for (const TSideFileKind& file : kSideFiles) {
    RequireReplaceableSideFile(SideFilePath(settings, file.name));
  }
  if (!settings.PasswordPerUserPath.empty()) {
    RequireReplaceableSideFile(settings.PasswordPerUserPath);
  }
}

// The run, stage by stage, with what each one takes and hands on. Each
// step's writes are committed by the time the next step starts.
void ConvertAll(TConversionContext& context, TRunSummary& notes) {
  RequireExistingDatabase(context.Settings().SourcePath, "source");
  RequireExistingDatabase(context.Settings().TargetPath, "target");
  RequireDistinctDatabases(context.Settings());
  RequireReplaceableSideFiles(context.Settings());
  context.OpenDatabases();
  SizeTargetPageCache(context.Target());
  notes.rolledBackTargetJournal = context.TargetJournalRolledBack();
  CheckTables(context);
  RefuseNamesWithZeroBytes(context);
  context.SetTargetSchema(ReadTargetSchema(context));
  if (!context.Settings().DryRun) {
    RequireAttachmentFolders(AttachmentRoot(context.Settings()),
                             AttachmentTreeTop(context.TargetSchema().HashedAttachments()));
  }
  context.RunStep(CountLeftBehind, notes);
  context.RunStep(ReadMarkupFacts);
  context.RunStep(ClearTarget);
  context.RunStep(GrantAnonymousPermissions);
  context.RunStep(WriteFixedEnums);
  const TCustomFields fields = context.RunStep(ReadCustomFieldLabels, notes);
  context.RunStep(WriteCustomFieldDeclarations, fields);
  context.RunStep(ConvertUsers);
  const TEnumNames enums = context.RunStep(ConvertEnums);
  context.RunStep(ConvertMilestones, notes);
  const TConvertedTickets tickets = context.RunStep(ConvertTickets, fields, enums, notes);
  const TStatusList statuses = Joined(enums.statuses, tickets.statuses);
  context.RunStep(WriteTracAdminCommands, fields, statuses, notes, &tickets.tallies);
  context.RunStep(ConvertTicketChanges, fields, enums, tickets.versionRows, notes);
  context.RunStep(ConvertWiki, tickets.EarliestTicketTime, notes);
  context.RunStep(ConvertAttachments, notes);
}

void NoteMarkup(const TMarkupTexts& markup, TRunSummary& notes) {
  notes.markupKept = !markup.Translates();
  notes.markupTexts = markup.Translated();
  notes.markupChanged = markup.Changed();
  notes.markupLosses = markup.Losses();
  notes.markupLossPlaces = markup.LossPlaces();
  notes.markupTooLong = markup.TooLong();
}

// Where the side files go, for the closing report: the real run's place,
// also for a dry run, whose own go to a temporary folder.
void NoteSideFiles(const TConversionSettings& settings, TRunSummary& notes) {
  std::vector<std::string> files;
  for (const TSideFileKind& file : kSideFiles) {
    files.push_back(std::string(file.name) + ": " +
                    AbsolutePath(SideFilePath(settings, file.name)));
  }
  if (!settings.PasswordPerUserPath.empty()) {
    files.push_back("the accounts' own passwords: " + AbsolutePath(settings.PasswordPerUserPath));
  }
  notes.filesWritten.insert(notes.filesWritten.begin(), files.begin(), files.end());
}

// Passes every line on and keeps the last one, which tells how far a run
// got when it stops.
class TLastLineLog : public TLog {
 public:
  explicit TLastLineLog(TLog& log) : log_(log) {}
  void Append(const std::string& line) override {
    log_.Append(line);
    last = line;
  }
  void AppendRow(const std::string& line) override {
    log_.AppendRow(line);
    last = line;
  }
  void Progress(const char* step, long long done, long long total) override {
    log_.Progress(step, done, total);
  }
  void Flush() override { log_.Flush(); }
  std::string last;

 private:
  TLog& log_;
};

}  // namespace

void RunConversion(TLog& log, const TConversionSettings& settings, TRunSummary* summary) {
  TLastLineLog runLog(log);
  TRunSummary notes;
  TConversionContext context(runLog, settings, static_cast<std::int64_t>(std::time(nullptr)));
  try {
    ConvertAll(context, notes);
  } catch (...) {
    context.CloseDatabases();
    notes.legacyTexts = context.LegacyTexts();
    NoteMarkup(context.Markup(), notes);
    if (summary != nullptr) {
      *summary = notes;
      if (summary->stoppedAt.empty()) {
        summary->stoppedAt = runLog.last.empty() ? "before its first log line"
                                                 : "after the log line \"" + runLog.last + "\"";
      }
    }
    throw;
  }
  context.CloseDatabases();
  notes.legacyTexts = context.LegacyTexts();
  NoteMarkup(context.Markup(), notes);
  NoteSideFiles(settings, notes);
  if (summary != nullptr) *summary = notes;
  // A dry run's front end shows the report on its own.
  if (!settings.DryRun) {
    for (const std::string& line : ReportLines(notes, settings.LegacyEncoding, false)) {
      log.Append(line);
    }
  }
  log.Append("Conversion Completed");
  log.Flush();
}
