#include "convert/commit_batch.h"

#include <utility>

#include "db/sqlite_database.h"

namespace {

// What a value costs the queue beyond its text.
constexpr std::size_t kQueuedValueOverhead = sizeof(TBoundValue);

// The value as the unit keeps it: a borrowed text copied, an owned one
// moved.
TBoundValue OwnedByUnit(TBoundValue&& value) {
  return value.IsBorrowed() ? TBoundValue::Text(value.text()) : std::move(value);
}

}  // namespace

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
  std::string line = text.substr(0, text.find_last_not_of(' ') + 1);
  const long long tag = writer_ != nullptr ? writer_->Pushed() : 0;
  if (stepDepth_ > 0 || !held_.empty() || !Stored(tag)) {
    held_.push_back({std::move(line), row, tag});
  } else {
    row ? shown_.AppendRow(line) : shown_.Append(line);
    shown_.Flush();
  }
}

void TCommitBatch::RunStatementUnit(std::string_view sql, std::span<const TBoundValue> values) {
  std::vector<TBoundValue> owned;
  owned.reserve(values.size());
  for (const TBoundValue& value : values) {
    owned.push_back(value.kind() == TBoundValue::Kind::Text ? TBoundValue::Text(value.text())
                                                            : value);
  }
  AddStatement(sql, std::move(owned));
}

void TCommitBatch::RunStatementUnit(std::string_view sql, std::vector<TBoundValue>&& values) {
  for (TBoundValue& value : values) value = OwnedByUnit(std::move(value));
  AddStatement(sql, std::move(values));
}

void TCommitBatch::AddStatement(std::string_view sql, std::vector<TBoundValue> values) {
  std::size_t bytes = 0;
  for (const TBoundValue& value : values) bytes += kQueuedValueOverhead + value.text().size();
  if (unitDepth_ > 0) {  // part of the unit around it
    unit_.bytes += bytes;
    unit_.statements.push_back({Interned(sql), std::move(values)});
    return;
  }
  TQueuedUnit unit;
  unit.bytes = bytes;
  unit.statements.push_back({Interned(sql), std::move(values)});
  Queue(std::move(unit));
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
  return writer_ == nullptr || tag <= dropped_ || tag <= writer_->LinesDue();
}

void TCommitBatch::ShowStored() {
  if (held_.empty() || !Stored(held_.front().tag)) return;
  do {
    const THeldLine& line = held_.front();
    line.row ? shown_.AppendRow(line.text) : shown_.Append(line.text);
    held_.pop_front();
  } while (!held_.empty() && Stored(held_.front().tag));
  shown_.Flush();
}

void TCommitBatch::DropUnstored() {
  ShowStored();
  held_.clear();
  dropped_ = writer_->Pushed();
}

const std::string* TCommitBatch::Interned(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) found = statements_.emplace(sql).first;
  return &*found;
}
