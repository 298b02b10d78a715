/*
 * Builds the two databases each stage test runs on, from a fixture schema followed by the test's
 * own SQL, and opens a conversion context on them with the target schema read. It also turns slot
 * descriptions into the custom fields the label stage would hand on.
 */
#include "tests/convert/stages/stage_databases.h"

namespace {

const char* TargetSchema(TTracTarget target) {
  return target == TTracTarget::Old ? "trac-0.11-schema.sql" : "trac-1.6-schema.sql";
}

}  // namespace

TStageDatabases::TStageDatabases(TTracTarget target, const std::string& sourceSql,
                                 const std::string& targetSql, TStageOptions options) {
  settings_.SourcePath = dir_.File("devel.db");
  settings_.TargetPath = dir_.File("trac.db");
  settings_.SideFileFolder = dir_.path();
  // The fixture runs first, so the test's SQL can drop, recreate or fill its tables.
  ExecSql(settings_.SourcePath, ReadFile(TestFixture("stages_cvstrac.sql")) + sourceSql);
  ExecSql(settings_.TargetPath, ReadFile(TestFixture(TargetSchema(target))) + targetSql);
  context_ =
      std::make_unique<TConversionContext>(log, settings_, options.runTime, options.batchLimits);
  context_->OpenDatabases();
  context_->SetTargetSchema(ReadTargetSchema(*context_));
  // Cleared after opening, so a test sees only the log lines of the stage it runs.
  log.lines.clear();
}

TCustomFields Slots(std::initializer_list<TSlot> slots) {
  std::vector<TCustomFieldSlot> fields;
  for (const TSlot& slot : slots) {
    // Slots 1 to 5 map to entries 0 to 4; a name that differs from the label marks the field as
    // derived.
    fields.push_back({kCustomFieldColumns[slot.number - 1],
                      slot.label,
                      slot.name,
                      slot.name != slot.label,
                      "text",
                      false,
                      {},
                      {}});
  }
  return TCustomFields(std::move(fields));
}
