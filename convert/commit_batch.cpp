/*
 * Hands units of statements to a TBatchWriter and shows log lines only once the units queued
 * before them are stored. Add tags each line with the count of units pushed so far, and holds it
 * while a step is open, while earlier lines wait, or until the writer reports that tag as due.
 * ShowStored then releases held lines in order. When Push or Wait fails, DropUnstored shows what
 * is stored and discards the rest.
 */
#include "convert/commit_batch.h"

#include <utility>

#include "db/sqlite_database.h"

// Stops the writer thread before the interned statement texts that queued units point to are
// destroyed.
TCommitBatch::~TCommitBatch() { writer_.reset(); }

void TCommitBatch::SetTarget(TSQLiteDatabase* target) {
  writer_.reset();
  target_ = target;
  if (target_ != nullptr) writer_ = std::make_unique<TBatchWriter>(*target_, limits_);
}

TSQLiteDatabase& TCommitBatch::Target() {
  if (writer_ != nullptr) Wait(false);
  return *target_;
}

void TCommitBatch::Add(const std::string& text, bool row) {
  // A line that ends in an empty value would end in blanks nobody sees.
  const std::size_t length = text.find_last_not_of(' ') + 1;
  const long long tag = writer_ != nullptr ? writer_->Pushed() : 0;
  // A line also waits whenever one is already held, so lines never overtake each other.
  if (stepDepth_ > 0 || !held_.Empty() || !Stored(tag)) {
    held_.PushBack(std::string_view(text).substr(0, length), row, tag);
  } else {
    const std::string line = text.substr(0, length);
    row ? shown_.AppendRow(line) : shown_.Append(line);
    shown_.Flush();
  }
}

void TCommitBatch::RunStatementUnit(std::string_view sql, std::span<const TBoundValue> values) {
  if (!building_) {
    unit_ = writer_->Recycled();
    building_ = true;
  }
  // The statements of a stage are mostly one and the same, statement after statement.
  if (lastSql_ == nullptr || *lastSql_ != sql) lastSql_ = Interned(sql);
  unit_.Add(lastSql_, values);
  if (unitDepth_ == 0) QueueUnit();  // a unit of its own
}

void TCommitBatch::QueueUnit() {
  if (!building_) return;
  building_ = false;
  Queue(std::move(unit_));
}

void TCommitBatch::DropUnit() {
  building_ = false;
  unit_.Clear();
}

void TCommitBatch::Queue(TQueuedUnit unit) {
  if (unit.statements.empty()) return;
  try {
    writer_->Push(std::move(unit));
  } catch (...) {
    DropUnstored();
    throw;
  }
  if (stepDepth_ == 0) {
    Wait(true);
  } else {
    ShowStored();
  }
}

void TCommitBatch::EndStep() {
  --stepDepth_;
  if (stepDepth_ == 0 && unitDepth_ == 0) Wait(true);
}

void TCommitBatch::Wait(bool commit) {
  if (writer_ != nullptr) {
    try {
      writer_->Wait(commit);
    } catch (...) {
      DropUnstored();
      throw;
    }
  }
  ShowStored();
}

bool TCommitBatch::Stored(long long tag) const {
  // For example, a line tagged 5 shows once LinesDue() reaches 5, or once a failure set dropped_
  // to 5 or more.
  return writer_ == nullptr || tag <= dropped_ || tag <= writer_->LinesDue();
}

void TCommitBatch::ShowStored() {
  if (held_.Empty() || !Stored(held_.Front().tag)) return;
  do {
    const THeldLines::TLine& line = held_.Front();
    line.row ? shown_.AppendRow(line.text) : shown_.Append(line.text);
    held_.PopFront();
  } while (!held_.Empty() && Stored(held_.Front().tag));
  shown_.Flush();
}

void TCommitBatch::DropUnstored() {
  ShowStored();
  held_.Clear();
  // Lines tagged up to this count belong to dropped units, so they are shown straight away.
  dropped_ = writer_->Pushed();
}

const std::string* TCommitBatch::Interned(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) found = statements_.emplace(sql).first;
  return &*found;
}
