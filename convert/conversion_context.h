#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "convert/commit_batch.h"
#include "convert/conversion_settings.h"
#include "convert/custom_fields.h"
#include "convert/log.h"
#include "convert/query_rows.h"
#include "convert/run_summary.h"
#include "convert/status_list.h"
#include "convert/text_decoder.h"
#include "db/sqlite_database.h"

// What the run learnt of the target's schema after checking its tables.
struct TTargetSchema {
  std::optional<std::int64_t> databaseVersion;  // unset when unknown
  bool wikiHasIpnr = true;
  bool hasSessionTable = false;

  // Trac 0.12 (database version 25) and later store times in microseconds.
  bool TimesInMicroseconds() const { return databaseVersion && *databaseVersion >= 25; }
  std::int64_t TimeScale() const { return TimesInMicroseconds() ? 1000000 : 1; }
};

// The state of one conversion run, handed to every stage. It owns both
// connections; CloseDatabases() closes the source first, then the target
// (which rolls back a transaction still open). Lives for one run only.
//
// Writes to the target go through units (RunUnit, InUnit); the run calls
// each of its steps through RunStep, which commits the units in batches and
// holds the step's log lines until they are stored (TCommitBatch).
class TConversionContext {
  TCommitBatch batch_;  // first: `log` refers to it

 public:
  TConversionContext(TLog& log, const TConversionSettings& settings);
  ~TConversionContext();

  void OpenDatabases();
  void CloseDatabases() noexcept;

  // The source is read only through SourceQuery, which hands out its
  // values as UTF-8; the target holds UTF-8 already and is read and written
  // directly.
  TSourceRows SourceQuery(const std::string& sql) {
    return TSourceRows(source_->OpenCursor(sql), decoder_, summary.legacyTexts);
  }
  bool SourceHasTable(const std::string& name) { return source_->HasTable(name); }
  TSQLiteDatabase& Target() { return *target_; }

  // Runs one step of the run, `step(context)`: whatever its units leave
  // open is committed when it ends, also when it fails.
  template <typename Step>
  void RunStep(Step&& step) {
    batch_.RunStep([&] { step(*this); });
  }
  // One statement on the target, stored on its own or not at all.
  void RunUnit(std::string_view sql, std::span<const TBoundValue> values = {});
  void RunUnit(std::string_view sql, std::initializer_list<TBoundValue> values) {
    RunUnit(sql, std::span(values.begin(), values.size()));
  }
  // The target statements that `body` runs, stored together or not at all.
  template <typename Body>
  void InUnit(Body&& body) {
    batch_.RunUnit(body);
  }
  void SetBatchLimits(int units, std::chrono::milliseconds duration) {
    batch_.SetLimits(units, duration);
  }

  TLog& log;
  const TConversionSettings& settings;
  TCustomFields customFields;  // set by ReadCustomFieldLabels
  std::string EarliestTicketTime;
  // The version rows the tickets named, by their lower-cased name: the
  // spelling of the first ticket, on one line. Set by the ticket stage; the
  // history's version values are spelt by it too.
  std::unordered_map<std::string, std::string> versionRows;
  // Set by the enumeration and ticket stages.
  TStatusList statuses;
  // When the run started, in seconds since 1970: later dates lie ahead.
  std::int64_t runTime;
  TTargetSchema targetSchema;
  TRunSummary summary;

  const std::string& InitialPassword() const { return settings.InitialPassword; }

 private:
  TTextDecoder decoder_;
  std::unique_ptr<TSQLiteDatabase> source_;
  std::unique_ptr<TSQLiteDatabase> target_;
};
