#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "convert/conversion_settings.h"
#include "convert/log.h"
#include "convert/run_summary.h"
#include "convert/text_decoder.h"
#include "db/sqlite_database.h"
#include "db/sqlite_table.h"

// One custom ticket field slot, numbered 1 to 5 after the source columns
// extra1 .. extra5.
struct TCustomFieldSlot {
  // The field's name in the target, spaces turned into underscores once the
  // declarations are written; empty for a slot without a field.
  std::string label;
  // Position of the slot's own column (extra1 .. extra5) in the ticket query.
  int column = 0;
  // The label as configured (trimmed, spaces kept), for Trac to show.
  std::string configuredLabel;
  // The custom field name as Trac will use it, in lower case; set with the
  // declarations, empty for a slot without a field.
  std::string fieldName;
};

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
class TConversionContext {
 public:
  TConversionContext(TLog& log, const TConversionSettings& settings);
  ~TConversionContext();

  void OpenDatabases();
  void CloseDatabases() noexcept;

  TSQLiteDatabase& Source() { return *source_; }
  TSQLiteDatabase& Target() { return *target_; }

  // A source value as the run uses it: its text, turned into UTF-8.
  std::string SourceText(const TSQLiteTable& table, int column) const {
    return decoder_.ToUtf8(table.ColumnText(column));
  }

  TLog& log;
  const TConversionSettings& settings;
  std::array<TCustomFieldSlot, 5> CustomFieldSlot;
  std::string EarliestTicketTime;
  TTargetSchema targetSchema;
  TRunSummary summary;

  const std::string& InitialPassword() const { return settings.InitialPassword; }

 private:
  TTextDecoder decoder_;
  std::unique_ptr<TSQLiteDatabase> source_;
  std::unique_ptr<TSQLiteDatabase> target_;
};

// One statement in its own transaction on the target connection.
void RunInOwnTransaction(TSQLiteDatabase& target, const std::string& sql,
                         const std::vector<TBoundValue>& values = {});
