#include "convert/conversion_context.h"

#include <ctime>
#include <filesystem>

using TOpenMode = TSQLiteDatabase::TOpenMode;

TConversionContext::TConversionContext(TLog& runLog, const TConversionSettings& runSettings)
    : batch_(runLog),
      log(batch_),
      settings(runSettings),
      runTime(static_cast<std::int64_t>(std::time(nullptr))),
      decoder_(runSettings.LegacyEncoding) {}

TConversionContext::~TConversionContext() { CloseDatabases(); }

void TConversionContext::OpenDatabases() {
  // The run never writes the source: a missing file fails to open instead
  // of being created.
  source_ = std::make_unique<TSQLiteDatabase>(settings.SourcePath, TOpenMode::ReadOnly);
  // When the target cannot be opened, the source stays open only until the
  // caller closes the databases on its way out.
  if (!settings.DryRun) {
    target_ = std::make_unique<TSQLiteDatabase>(settings.TargetPath);
  } else if (std::filesystem::exists(settings.TargetPath)) {
    target_ = TSQLiteDatabase::InMemoryCopyOf(settings.TargetPath);
  } else {
    // What a real run would open: SQLite creates the missing file empty.
    target_ = TSQLiteDatabase::InMemory();
  }
  batch_.SetTarget(target_.get());
}

void TConversionContext::CloseDatabases() noexcept {
  batch_.SetTarget(nullptr);
  source_.reset();
  target_.reset();
}

void TConversionContext::RunUnit(std::string_view sql, std::span<const TBoundValue> values) {
  batch_.RunStatementUnit(sql, values);
}
