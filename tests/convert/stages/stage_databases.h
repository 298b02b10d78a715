#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "convert/commit_batch.h"
#include "convert/conversion_context.h"
#include "convert/conversion_settings.h"
#include "convert/custom_fields.h"
#include "convert/run_summary.h"
#include "convert/stages/stages.h"
#include "tests/support/test_support.h"

using TRows = std::vector<std::vector<std::string>>;
using TLines = std::vector<std::string>;

// Which Trac the stage writes into: the 0.11 line (seconds, wiki.ipnr) or
// the 1.6 line (microseconds, no wiki.ipnr, a session table).
enum class TTracTarget { Old, New };

struct TStageOptions {
  // The run's start: fixed, so that no test depends on the day it runs.
  std::int64_t runTime = 2000000000;
  TBatchLimits batchLimits;
};

// A source and a target database in a temporary folder, made from the small
// CVSTrac schema and the Trac line's schema under tests/fixtures, without
// the rows of a new Trac environment, plus the rows a test adds, and a context opened
// on them with the target's schema read, as the run has it when the stages
// start. The side files go to the same folder. Everything goes with the
// object.
class TStageDatabases {
 public:
  TStageDatabases(TTracTarget target, const std::string& sourceSql,
                  const std::string& targetSql = "", TStageOptions options = {});

  TConversionContext& context() { return *context_; }

  // The folder of both databases and the side files; path of a file in it.
  const std::string& Folder() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // The run's settings, which the context reads as it goes (the initial password).
  TConversionSettings& settings() { return settings_; }

  // Rows of the target as committed so far (read through a second connection).
  TRows Target(const std::string& sql) const { return QueryRows(settings_.TargetPath, sql); }

  // Ends the run's connections as a stopped run does: a transaction still
  // open on the target is rolled back.
  void Close() { context_->CloseDatabases(); }

  TRecordingLog log;
  TRunSummary notes;

 private:
  TTempDir dir_;
  TConversionSettings settings_;
  std::unique_ptr<TConversionContext> context_;
};

// Custom fields as the label stage hands them on: the slot (1 to 5), its
// label and the field's name; a name that is not the label is derived.
struct TSlot {
  int number;
  std::string label;
  std::string name;
};
TCustomFields Slots(std::initializer_list<TSlot> slots);
