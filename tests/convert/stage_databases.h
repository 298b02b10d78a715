#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/conversion_settings.h"
#include "convert/target_schema.h"
#include "tests/support/test_support.h"

// Which Trac the stage writes into: the 0.11 line (seconds, wiki.ipnr) or
// the 1.6 line (microseconds, no wiki.ipnr, a session table).
enum class TTracTarget { Old, New };

inline const char* TargetFixtureName(TTracTarget target) {
  return target == TTracTarget::Old ? "stages_trac_old.sql" : "stages_trac_new.sql";
}

// A source and a target database in a temporary folder, made from the small
// schemas under tests/fixtures plus the rows a test adds, and a context opened
// on them with the target's schema read, as the run has it when the stages
// start. Everything goes with the object.
class TStageDatabases {
 public:
  TStageDatabases(TTracTarget target, const std::string& sourceSql,
                  const std::string& targetSql = "") {
    settings_.SourcePath = dir_.File("devel.db");
    settings_.TargetPath = dir_.File("trac.db");
    ExecSql(settings_.SourcePath, ReadFile(TestFixture("stages_cvstrac.sql")) + sourceSql);
    ExecSql(settings_.TargetPath, ReadFile(TestFixture(TargetFixtureName(target))) + targetSql);
    context_ = std::make_unique<TConversionContext>(log, settings_);
    context_->OpenDatabases();
    ReadTargetSchema(*context_);
    log.lines.clear();
  }

  TConversionContext& context() { return *context_; }

  // The folder of both databases; path of a file in it.
  const std::string& Folder() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // The run's settings, which the context reads as it goes (the initial password).
  TConversionSettings& settings() { return settings_; }

  // Gives a custom field slot (1 to 5) a field, as the custom field stage
  // would; the fields stay in slot order.
  void SetSlot(int number, const std::string& label, const std::string& fieldName) {
    const std::string column = kCustomFieldColumns[number - 1];
    std::vector<TCustomField> fields;
    for (const TCustomField& field : context_->customFields.All()) {
      if (field.sourceColumn != column) fields.push_back(field);
    }
    fields.push_back({column, label, fieldName, fieldName != label});
    std::sort(fields.begin(), fields.end(), [](const TCustomField& a, const TCustomField& b) {
      return a.sourceColumn < b.sourceColumn;
    });
    context_->customFields = TCustomFields(std::move(fields));
  }

  // Rows of the target as committed so far (read through a second connection).
  std::vector<std::vector<std::string>> Target(const std::string& sql) const {
    return QueryRows(settings_.TargetPath, sql);
  }

  // Ends the run's connections as a stopped run does: a transaction still
  // open on the target is rolled back.
  void Close() { context_->CloseDatabases(); }

  TRecordingLog log;

 private:
  TTempDir dir_;
  TConversionSettings settings_;
  std::unique_ptr<TConversionContext> context_;
};

// Makes `path` the current directory, where the stages write their side
// files, and goes back to the previous one with the object.
class TCurrentDirectory {
 public:
  explicit TCurrentDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~TCurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  TCurrentDirectory(const TCurrentDirectory&) = delete;
  TCurrentDirectory& operator=(const TCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

using TRows = std::vector<std::vector<std::string>>;
using TLines = std::vector<std::string>;

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
