#include "convert/conversion_context.h"

#include <memory>
#include <string>

#include "convert/conversion_error.h"
#include "db/sqlite_exception.h"

using TOpenMode = TSQLiteDatabase::TOpenMode;

namespace {

// The dry run's copy of the target. A failure of the copying itself says
// nothing of what the real run would do, and is told as the dry run's own.
std::unique_ptr<TSQLiteDatabase> DryRunCopy(const std::string& path, bool& rolledBackJournal) {
  try {
    return TSQLiteDatabase::InMemoryCopyOf(path, &rolledBackJournal);
  } catch (const EInMemoryCopyError& failure) {
    throw EDryRunError(std::string("The dry run could not copy the target into memory: ") +
                       failure.what());
  }
}

}  // namespace

TConversionContext::TConversionContext(TLog& log, const TConversionSettings& settings,
                                       std::int64_t runTime, TBatchLimits batchLimits)
    : batch_(log, batchLimits),
      settings_(settings),
      runTime_(runTime),
      decoder_(settings.LegacyEncoding),
      markup_(!settings.KeepMarkup) {}

TConversionContext::~TConversionContext() { CloseDatabases(); }

void TConversionContext::OpenDatabases() {
  // The run never writes the source: a missing file fails to open instead
  // of being created.
  source_ = std::make_unique<TSQLiteDatabase>(settings_.SourcePath, TOpenMode::ReadOnly);
  // The whole run reads the source in one read transaction, begun here and
  // ended when the source closes: every step sees the same state of it, and
  // another program writing it meanwhile changes nothing of what is
  // converted (with a rollback journal it cannot commit until the run ends;
  // with a write-ahead log its commits stay out of the run's snapshot).
  // The first read takes the snapshot.
  source_->OpenTransaction();
  source_->RunQuery("SELECT count(*) FROM sqlite_master;");
  // When the target cannot be opened, the source stays open only until the
  // caller closes the databases on its way out.
  // Neither opening creates a missing file.
  target_ = settings_.DryRun ? DryRunCopy(settings_.TargetPath, targetJournalRolledBack_)
                             : std::make_unique<TSQLiteDatabase>(settings_.TargetPath);
  batch_.SetTarget(target_.get());
  markup_.SetLengthLimit(target_->MaxLength());
}

void TConversionContext::CloseDatabases() noexcept {
  batch_.SetTarget(nullptr);  // the writer stops before its connection closes
  source_.reset();
  target_.reset();
}
