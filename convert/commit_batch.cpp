#include "convert/commit_batch.h"

#include "db/sqlite_database.h"

namespace {

const char* const kBeginUnit = "SAVEPOINT unit;";
const char* const kEndUnit = "RELEASE unit;";
const char* const kUndoUnit = "ROLLBACK TO unit;";

}  // namespace

void TCommitBatch::Add(const std::string& text, bool row) {
  // A line that ends in an empty value would end in blanks nobody sees.
  const std::string line = text.substr(0, text.find_last_not_of(' ') + 1);
  if (stepDepth_ > 0 || (target_ != nullptr && target_->InTransaction())) {
    held_.push_back({line, row});
  } else {
    row ? shown_.AppendRow(line) : shown_.Append(line);
    shown_.Flush();
  }
}

void TCommitBatch::OpenBatch() {
  if (target_->InTransaction()) return;
  target_->OpenTransaction();
  unitsInBatch_ = 0;
  batchStart_ = std::chrono::steady_clock::now();
}

void TCommitBatch::BeginUnit() {
  OpenBatch();
  target_->RunStatement(kBeginUnit);
  ++unitDepth_;
}

void TCommitBatch::EndUnit() {
  target_->RunStatement(kEndUnit);
  --unitDepth_;
  UnitDone();
}

void TCommitBatch::UnitDone() {
  ++unitsInBatch_;
  if (unitDepth_ == 0 && (stepDepth_ == 0 || Full())) Commit();
}

void TCommitBatch::RunStatementUnit(std::string_view sql, std::span<const TBoundValue> values) {
  if (unitDepth_ > 0) {  // part of the unit around it
    target_->RunStatement(sql, values);
    return;
  }
  OpenBatch();
  try {
    target_->RunStatement(sql, values);
  } catch (const ESQLiteException& failure) {
    AfterFailedStatement(failure.EndedTransaction());
    throw;
  } catch (...) {
    AfterFailedStatement(false);
    throw;
  }
  UnitDone();
}

void TCommitBatch::AfterFailedStatement(bool transactionEnded) {
  if (transactionEnded) {
    // SQLite rolled the whole transaction back (a full disk, an I/O error):
    // the batch is lost, and so are the lines that report it.
    DropBatch();
  } else if (stepDepth_ == 0) {
    Commit();
  }
}

// The unit's statements are undone; the units before it stay in the batch,
// to be committed before the failure goes on.
void TCommitBatch::AbandonUnit(bool transactionEnded) {
  --unitDepth_;
  if (transactionEnded) {
    // SQLite rolled the whole transaction back (a full disk, an I/O error):
    // the batch is lost, and so are the lines that report it.
    DropBatch();
    return;
  }
  try {
    target_->RunStatement(kUndoUnit);
    target_->RunStatement(kEndUnit);
  } catch (...) {
    // The unit could not be undone alone: nothing of the batch may be stored.
    DropBatch();
    throw;
  }
  if (stepDepth_ == 0 && unitDepth_ == 0) Commit();
}

void TCommitBatch::EndStep() {
  --stepDepth_;
  if (stepDepth_ == 0 && unitDepth_ == 0) Commit();
}

bool TCommitBatch::Full() const {
  return unitsInBatch_ >= limits_.units ||
         std::chrono::steady_clock::now() - batchStart_ >= limits_.duration;
}

void TCommitBatch::Commit() {
  if (target_->InTransaction()) {
    try {
      target_->CommitTransaction();
    } catch (...) {
      DropBatch();
      throw;
    }
  }
  ShowHeld();
}

void TCommitBatch::DropBatch() noexcept {
  try {
    target_->RollbackTransaction();
  } catch (...) {
    // The flag stays set; closing the connection rolls the batch back.
  }
  held_.clear();
}

void TCommitBatch::ShowHeld() {
  for (const THeldLine& line : held_) {
    line.row ? shown_.AppendRow(line.text) : shown_.Append(line.text);
  }
  held_.clear();
  shown_.Flush();
}
