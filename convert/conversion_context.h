#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/commit_batch.h"
#include "convert/conversion_settings.h"
#include "convert/log.h"
#include "convert/markup_texts.h"
#include "convert/query_rows.h"
#include "convert/source_texts_apart.h"
#include "convert/target_schema.h"
#include "convert/text_decoder.h"
#include "db/sqlite_database.h"

// What every stage of one run works with: both connections, the commit
// batch, the log, the run's settings and the facts fixed at its start (the
// time it started, the target's schema). What one stage hands to another
// does not pass through here: ConvertAll passes it on (stages/stages.h).
//
// Owns both connections; CloseDatabases() closes the source first, then the
// target (which rolls back a transaction still open). The source is read in
// one read transaction from OpenDatabases() to its close: one snapshot. Writes to the target
// go through units (RunUnit, InUnit), which a writer thread stores while
// the stage reads on; each step of the run goes through RunStep, which
// commits the units in batches and holds the step's log lines until they
// are stored (TCommitBatch). Lives for one run; used from one thread (the
// writer's is its own).
class TConversionContext {
 public:
  // `runTime`: when the run started, in seconds since 1970; later dates lie
  // ahead of it.
  TConversionContext(TLog& log, const TConversionSettings& settings, std::int64_t runTime,
                     TBatchLimits batchLimits = {});
  ~TConversionContext();
  TConversionContext(const TConversionContext&) = delete;
  TConversionContext& operator=(const TConversionContext&) = delete;

  void OpenDatabases();
  void CloseDatabases() noexcept;

  const TConversionSettings& Settings() const { return settings_; }
  std::int64_t RunTime() const { return runTime_; }
  // Known once the run has read it, right after checking the tables.
  const TTargetSchema& TargetSchema() const { return targetSchema_.value(); }
  void SetTargetSchema(const TTargetSchema& schema) { targetSchema_ = schema; }
  // The run's log, through the commit batch.
  TLog& Log() { return batch_; }

  // The source is read only through SourceQuery, which hands out its
  // values as UTF-8; the target holds UTF-8 already and is read and written
  // directly.
  TSourceRows SourceQuery(const std::string& sql) {
    return TSourceRows(source_->OpenCursor(sql), decoder_, legacyTexts_);
  }
  // The same for a second reading of texts that the step reading them for
  // the target counts: these are not counted again.
  TSourceRows SourceQueryUncounted(const std::string& sql) {
    return TSourceRows(source_->OpenCursor(sql), decoder_, uncountedTexts_);
  }
  // The query of `table` with `columns` (large texts) read apart from its rows.
  TSourceTextsApart SourceTextsApart(const std::string& table, std::vector<std::string> columns) {
    return TSourceTextsApart(*source_, decoder_, legacyTexts_, table, std::move(columns));
  }
  bool SourceHasTable(const std::string& name) { return source_->HasTable(name); }
  // The stored bytes of one source value, unchanged, to be read piece by
  // piece: the content of a file, which is no text to decode.
  std::unique_ptr<TSQLiteBlob> SourceBlob(const std::string& table, const std::string& column,
                                          long long rowid) {
    return source_->OpenBlob(table, column, rowid);
  }
  // With every unit queued so far written: what a step reads there
  // includes its own writes.
  TSQLiteDatabase& Target() { return batch_.Target(); }
  // Whether the dry run's copy of the target had a hot journal (left by a
  // run that was killed) rolled back, as the real run's first read does.
  bool TargetJournalRolledBack() const { return targetJournalRolledBack_; }
  // How many source texts were read in the legacy encoding so far.
  int LegacyTexts() const { return legacyTexts_; }
  // The texts in CVSTrac's wiki markup pass through here on their way into
  // the target (the facts it needs are read from the source first).
  TMarkupTexts& Markup() { return markup_; }

  // Runs one step of the run, `step(context, inputs...)`, and returns what
  // it returns: whatever its units leave open is committed when it ends,
  // also when it fails.
  template <typename Step, typename... Inputs>
  decltype(auto) RunStep(Step&& step, Inputs&&... inputs) {
    return batch_.RunStep(
        [&]() -> decltype(auto) { return step(*this, std::forward<Inputs>(inputs)...); });
  }
  // One statement on the target, stored on its own or not at all; inside
  // InUnit, one statement of that unit. The unit keeps a copy of the values.
  void RunUnit(std::string_view sql, std::span<const TBoundValue> values = {}) {
    batch_.RunStatementUnit(sql, values);
  }
  template <std::size_t N>
  void RunUnit(std::string_view sql, TBoundValue (&&values)[N]) {
    batch_.RunStatementUnit(sql, values);
  }
  // The statements that `body` runs through RunUnit, stored together or not
  // at all.
  template <typename Body>
  void InUnit(Body&& body) {
    batch_.RunUnit(body);
  }

 private:
  TCommitBatch batch_;
  const TConversionSettings& settings_;
  const std::int64_t runTime_;
  std::optional<TTargetSchema> targetSchema_;
  TTextDecoder decoder_;
  int legacyTexts_ = 0;
  bool targetJournalRolledBack_ = false;
  int uncountedTexts_ = 0;
  TMarkupTexts markup_;
  std::unique_ptr<TSQLiteDatabase> source_;
  std::unique_ptr<TSQLiteDatabase> target_;
};
