#include "convert/conversion_context.h"

#include <ctime>

TConversionContext::TConversionContext(TLog& runLog, const TConversionSettings& runSettings)
    : batch_(runLog),
      log(batch_),
      settings(runSettings),
      runTime(static_cast<std::int64_t>(std::time(nullptr))),
      decoder_(runSettings.LegacyEncoding) {}

TConversionContext::~TConversionContext() { CloseDatabases(); }

void TConversionContext::OpenDatabases() {
  source_ = std::make_unique<TSQLiteDatabase>(settings.SourcePath);
  // When the target cannot be opened, the source stays open only until the
  // caller closes the databases on its way out.
  target_ = std::make_unique<TSQLiteDatabase>(settings.TargetPath);
  batch_.SetTarget(target_.get());
}

void TConversionContext::CloseDatabases() noexcept {
  batch_.SetTarget(nullptr);
  source_.reset();
  target_.reset();
}

void TConversionContext::RunUnit(const std::string& sql, const std::vector<TBoundValue>& values) {
  InUnit([&] { Target().RunStatement(sql, values); });
}
