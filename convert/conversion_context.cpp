#include "convert/conversion_context.h"

TConversionContext::TConversionContext(TLog& runLog, const TConversionSettings& runSettings)
    : log(runLog), settings(runSettings), decoder_(runSettings.LegacyEncoding) {}

TConversionContext::~TConversionContext() { CloseDatabases(); }

void TConversionContext::OpenDatabases() {
  source_ = std::make_unique<TSQLiteDatabase>(settings.SourcePath);
  // When the target cannot be opened, the source stays open only until the
  // caller closes the databases on its way out.
  target_ = std::make_unique<TSQLiteDatabase>(settings.TargetPath);
}

void TConversionContext::CloseDatabases() noexcept {
  source_.reset();
  target_.reset();
}

void RunInOwnTransaction(TSQLiteDatabase& target, const std::string& sql,
                         const std::vector<TBoundValue>& values) {
  target.OpenTransaction();
  target.RunStatement(sql, values);
  target.CommitTransaction();
}
