#include "convert/batch_writer.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"

namespace {

const char* const kBeginUnit = "SAVEPOINT unit;";
const char* const kEndUnit = "RELEASE unit;";
const char* const kUndoUnit = "ROLLBACK TO unit;";

// A unit whose values keep more room than this is reused without it: the
// units in circulation would otherwise keep the largest texts they ever
// held.
constexpr std::size_t kReusableRoom = 4096;

// Inserts of one statement this many times in a row go as one statement.
constexpr std::size_t kLeastRowsInRun = 2;
// Units of one shape this many in a row are written as a group.
constexpr std::size_t kLeastUnitsInGroup = 2;

// Starts `thread` with every signal blocked on it: a terminating signal is
// then handled on the thread that reads (the handler puts side files in
// place and ends the program), never in the middle of SQLite's writing on
// this one. Faults are still delivered to the thread that causes them.
template <typename Body>
std::thread WithSignalsBlocked(Body body) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace

TBatchWriter::TBatchWriter(TSQLiteDatabase& target, TBatchLimits batchLimits,
                           TQueueLimits queueLimits)
    : target_(target),
      batchLimits_(batchLimits),
      queueLimits_(queueLimits),
      thread_(WithSignalsBlocked([this] { Run(); })) {}

TBatchWriter::~TBatchWriter() {
  std::vector<TQueuedUnit> dropped;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    dropped.swap(queue_);
  }
  writerWakes_.notify_one();
  thread_.join();
}

TQueuedUnit TBatchWriter::Recycled() {
  if (reusable_.empty()) return {};
  TQueuedUnit unit = std::move(reusable_.back());
  reusable_.pop_back();
  unit.Clear();
  return unit;
}

void TBatchWriter::Reuse(std::vector<TQueuedUnit>& returned) {
  for (TQueuedUnit& unit : returned) {
    // No more are kept than can be on their way at once.
    if (unit.statements.empty() ||
        reusable_.size() >= 2 * queueLimits_.units + queueLimits_.handOver) {
      continue;
    }
    if (unit.values.capacity() > kReusableRoom) unit.values = std::string();
    reusable_.push_back(std::move(unit));
  }
  returned.clear();
}

void TBatchWriter::Push(TQueuedUnit unit) {
  if (!unit.commit) unit.sequence = ++pushed_;
  gatheredBytes_ += unit.bytes;
  gathered_.push_back(std::move(unit));
  if (gathered_.size() >= std::min(queueLimits_.handOver, queueLimits_.units) ||
      gatheredBytes_ >= queueLimits_.handOverBytes || gathered_.back().commit) {
    HandOver();
  }
}

void TBatchWriter::HandOver() {
  // Units beyond the queue's limit (a huge text) go alone, once the writer
  // is idle, and are written before reading goes on: never more than one of
  // them is held, as without the writer.
  const bool oversize = gatheredBytes_ > queueLimits_.bytes;
  const auto idle = [&] { return failure_ != nullptr || (queue_.empty() && !writing_); };
  const auto roomFor = [&] {
    if (oversize) return idle();
    return failure_ != nullptr || queue_.empty() ||
           (queue_.size() + gathered_.size() <= queueLimits_.units &&
            queuedBytes_ + gatheredBytes_ <= queueLimits_.bytes);
  };
  std::unique_lock lock(mutex_);
  WaitAsReader(lock, roomFor);
  if (failure_ != nullptr) {
    gathered_.clear();
    gatheredBytes_ = 0;
    ThrowFailure();
  }
  if (queue_.empty()) {
    queue_.swap(gathered_);
  } else {
    for (TQueuedUnit& unit : gathered_) queue_.push_back(std::move(unit));
  }
  queuedBytes_ += gatheredBytes_;
  gathered_.clear();
  gatheredBytes_ = 0;
  if (writerWaiting_) writerWakes_.notify_one();
  if (oversize) {
    WaitAsReader(lock, idle);
    ThrowFailure();
  }
  returned_.swap(spent_);
  lock.unlock();
  Reuse(returned_);
}

template <typename Condition>
void TBatchWriter::WaitAsReader(std::unique_lock<std::mutex>& lock, Condition condition) {
  if (condition()) return;
  readerWaiting_ = true;
  readerWakes_.wait(lock, condition);
  readerWaiting_ = false;
}

void TBatchWriter::Wait(bool commit) {
  if (commit) {
    TQueuedUnit request;
    request.commit = true;
    Push(std::move(request));
  } else if (!gathered_.empty()) {
    HandOver();
  }
  std::unique_lock lock(mutex_);
  WaitAsReader(lock, [&] { return failure_ != nullptr || (queue_.empty() && !writing_); });
  ThrowFailure();
}

void TBatchWriter::ThrowFailure() {
  if (failure_ == nullptr) return;
  // Handed on once: a run that goes on after it starts a new batch, as
  // after a failure of its own.
  std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TBatchWriter::Run() {
  std::unique_lock lock(mutex_);
  std::vector<TQueuedUnit> taken;
  for (;;) {
    if (queue_.empty() && !stop_) {
      writerWaiting_ = true;
      writerWakes_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      writerWaiting_ = false;
    }
    if (stop_) return;
    taken.swap(queue_);
    queuedBytes_ = 0;
    writing_ = true;
    if (readerWaiting_) readerWakes_.notify_one();  // room again
    lock.unlock();

    std::exception_ptr failure;
    for (std::size_t next = 0; next < taken.size();) {
      try {
        next += WriteFrom(std::span(taken).subspan(next));
      } catch (...) {
        // What was read after the failing unit is never written.
        failure = std::current_exception();
        break;
      }
    }
    // A large text goes at once, not with the rest.
    for (TQueuedUnit& unit : taken) {
      if (unit.bytes >= queueLimits_.handOverBytes) unit = {};
    }

    lock.lock();
    writing_ = false;
    if (spent_.empty()) {
      spent_.swap(taken);
    } else {
      for (TQueuedUnit& unit : taken) spent_.push_back(std::move(unit));
      taken.clear();
    }
    if (failure != nullptr) {
      failure_ = failure;
      for (TQueuedUnit& unit : queue_) spent_.push_back(std::move(unit));
      queue_.clear();
      queuedBytes_ = 0;
    }
    if (readerWaiting_) readerWakes_.notify_one();
  }
}

template <typename Body>
decltype(auto) TBatchWriter::WrittenAlone(Body write) {
  try {
    return write();
  } catch (const ESQLiteException& failure) {
    AfterFailedStatement(failure.EndedTransaction());
    throw;
  } catch (...) {
    AfterFailedStatement(false);
    throw;
  }
}

std::size_t TBatchWriter::WriteFrom(std::span<const TQueuedUnit> units) {
  const std::size_t run = RowInsertRun(units);
  if (run >= kLeastRowsInRun) return WriteRowInsertRun(units.first(run));
  const std::size_t group = UnitGroup(units);
  if (group >= kLeastUnitsInGroup) return WriteUnitGroup(units.first(group));
  Write(units.front());
  return 1;
}

bool TBatchWriter::InsertsRows(const std::string* sql) {
  auto known = insertsRows_.find(sql);
  if (known == insertsRows_.end()) {
    known = insertsRows_.emplace(sql, TSQLiteDatabase::InsertsRows(*sql)).first;
  }
  return known->second;
}

std::size_t TBatchWriter::RowInsertRun(std::span<const TQueuedUnit> units) {
  const auto ofOneStatement = [](const TQueuedUnit& unit) {
    return !unit.commit && unit.statements.size() == 1;
  };
  if (!ofOneStatement(units.front())) return 0;
  const std::string* sql = units.front().statements.front().sql;
  if (!InsertsRows(sql)) return 0;
  // A full batch is committed after the same unit as when units go one by one.
  const auto room =
      static_cast<std::size_t>(batchLimits_.units - (target_.InTransaction() ? unitsInBatch_ : 0));
  std::size_t run = 1;
  while (run < units.size() && run < room && ofOneStatement(units[run]) &&
         units[run].statements.front().sql == sql) {
    ++run;
  }
  return run;
}

std::size_t TBatchWriter::WriteRowInsertRun(std::span<const TQueuedUnit> units) {
  OpenBatch();
  UnpackStatements(units);  // one statement per unit: a row each
  const std::size_t stored = WrittenAlone(
      [&] { return target_.InsertRows(*units.front().statements.front().sql, statementValues_); });
  if (stored > 0) {
    written_ = units[stored - 1].sequence;
    unitsInBatch_ += static_cast<int>(stored);
    if (Full()) Commit(true);
  }
  if (stored == units.size()) return stored;
  Write(units[stored]);
  return stored + 1;
}

// A unit whose statements are each a plain insert, each text in one run
// of the unit, and each text into a table of its own. Its units can go as
// a group: written run by run across units, every table gets its rows in
// the order the units give them, and rows that all go in go in whatever
// order (a plain insert fails on a conflict, it never replaces).
bool TBatchWriter::GroupsStatements(const TQueuedUnit& unit) {
  const std::vector<TQueuedStatement>& statements = unit.statements;
  if (unit.commit || statements.size() < 2) return false;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const std::string* sql = statements[i].sql;
    if (i > 0 && sql == statements[i - 1].sql) continue;
    auto table = insertedTables_.find(sql);
    if (table == insertedTables_.end())
      table = insertedTables_.emplace(sql, InsertedTable(*sql)).first;
    if (table->second.empty()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (statements[j].sql == sql || insertedTables_.at(statements[j].sql) == table->second) {
        return false;
      }
    }
  }
  return true;
}

std::size_t TBatchWriter::UnitGroup(std::span<const TQueuedUnit> units) {
  if (!GroupsStatements(units.front())) return 0;
  const std::vector<TQueuedStatement>& shape = units.front().statements;
  const auto sameShape = [&](const TQueuedUnit& unit) {
    if (unit.commit || unit.statements.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (unit.statements[i].sql != shape[i].sql || unit.statements[i].values != shape[i].values) {
        return false;
      }
    }
    return true;
  };
  // A full batch is committed after the same unit as when units go one by one.
  const auto room =
      static_cast<std::size_t>(batchLimits_.units - (target_.InTransaction() ? unitsInBatch_ : 0));
  std::size_t group = 1;
  while (group < units.size() && group < room && sameShape(units[group])) ++group;
  return group;
}

std::size_t TBatchWriter::WriteUnitGroup(std::span<const TQueuedUnit> units) {
  OpenBatch();
  try {
    target_.RunStatement(kBeginUnit);
  } catch (const ESQLiteException& failure) {
    AfterFailedStatement(failure.EndedTransaction());
    throw;
  }
  bool stored = false;
  try {
    stored = WriteGroupStatements(units);
  } catch (const ESQLiteException& failure) {
    if (failure.EndedTransaction()) {
      DropBatch();
      throw;
    }
  } catch (...) {
    // Written one by one below, where it fails again in its own unit.
  }
  try {
    if (!stored) target_.RunStatement(kUndoUnit);
    target_.RunStatement(kEndUnit);
  } catch (...) {
    // The group could not be undone: nothing of the batch may be stored.
    DropBatch();
    throw;
  }
  if (!stored) {
    for (const TQueuedUnit& unit : units) Write(unit);
    return units.size();
  }
  written_ = units.back().sequence;
  unitsInBatch_ += static_cast<int>(units.size());
  if (Full()) Commit(true);
  return units.size();
}

bool TBatchWriter::WriteGroupStatements(std::span<const TQueuedUnit> units) {
  UnpackStatements(units);
  const std::vector<TQueuedStatement>& shape = units.front().statements;
  for (std::size_t first = 0; first < shape.size();) {
    std::size_t end = first + 1;
    while (end < shape.size() && shape[end].sql == shape[first].sql) ++end;
    runRows_.clear();
    for (std::size_t unit = 0; unit < units.size(); ++unit) {
      for (std::size_t i = first; i < end; ++i) {
        runRows_.push_back(statementValues_[unit * shape.size() + i]);
      }
    }
    if (target_.InsertRows(*shape[first].sql, runRows_) < runRows_.size()) return false;
    first = end;
  }
  return true;
}

void TBatchWriter::OpenBatch() {
  if (target_.InTransaction()) return;
  target_.OpenTransaction();
  unitsInBatch_ = 0;
  batchStart_ = std::chrono::steady_clock::now();
}

void TBatchWriter::Write(const TQueuedUnit& unit) {
  if (unit.commit) {
    Commit();
    return;
  }
  OpenBatch();
  WriteStatements(unit);
  written_ = unit.sequence;
  ++unitsInBatch_;
  if (Full()) Commit(true);
}

void TBatchWriter::UnpackStatements(std::span<const TQueuedUnit> units) {
  unpacked_.clear();
  for (const TQueuedUnit& unit : units) unit.Unpack(unpacked_);
  statementValues_.clear();
  std::size_t first = 0;
  for (const TQueuedUnit& unit : units) {
    for (const TQueuedStatement& statement : unit.statements) {
      statementValues_.push_back(
          std::span<const TBoundValue>(unpacked_).subspan(first, statement.values));
      first += statement.values;
    }
  }
}

void TBatchWriter::WriteStatements(const TQueuedUnit& unit) {
  UnpackStatements(std::span(&unit, 1));
  if (unit.statements.size() == 1) {
    WrittenAlone(
        [&] { target_.RunStatement(*unit.statements.front().sql, statementValues_.front()); });
    return;
  }
  try {
    target_.RunStatement(kBeginUnit);
  } catch (const ESQLiteException& failure) {
    AfterFailedStatement(failure.EndedTransaction());
    throw;
  }
  try {
    if (!WriteUnitInRuns(unit)) {
      target_.RunStatement(kUndoUnit);
      for (std::size_t i = 0; i < unit.statements.size(); ++i) {
        target_.RunStatement(*unit.statements[i].sql, statementValues_[i]);
      }
    }
    target_.RunStatement(kEndUnit);
  } catch (const ESQLiteException& failure) {
    AbandonUnit(failure.EndedTransaction());
    throw;
  } catch (...) {
    AbandonUnit(false);
    throw;
  }
}

bool TBatchWriter::WriteUnitInRuns(const TQueuedUnit& unit) {
  const std::vector<TQueuedStatement>& statements = unit.statements;
  for (std::size_t first = 0; first < statements.size();) {
    const std::string* sql = statements[first].sql;
    std::size_t end = first + 1;
    if (InsertsRows(sql)) {
      while (end < statements.size() && statements[end].sql == sql) ++end;
    }
    if (end - first < kLeastRowsInRun) {
      for (; first < end; ++first) target_.RunStatement(*sql, statementValues_[first]);
      continue;
    }
    const auto rows = std::span<const TRowFeed::TRow>(statementValues_).subspan(first, end - first);
    if (target_.InsertRows(*sql, rows) < rows.size()) return false;
    first = end;
  }
  return true;
}

// The units before the failing one are committed before the failure goes
// on; a commit that fails then goes on in its place.
void TBatchWriter::AfterFailedStatement(bool transactionEnded) {
  if (transactionEnded) {
    // SQLite rolled the whole transaction back (a full disk, an I/O error):
    // the batch is lost.
    DropBatch();
  } else {
    Commit();
  }
}

void TBatchWriter::AbandonUnit(bool transactionEnded) {
  if (transactionEnded) {
    DropBatch();
    return;
  }
  try {
    target_.RunStatement(kUndoUnit);
    target_.RunStatement(kEndUnit);
  } catch (...) {
    // The unit could not be undone alone: nothing of the batch may be stored.
    DropBatch();
    throw;
  }
  Commit();
}

bool TBatchWriter::Full() const {
  return unitsInBatch_ >= batchLimits_.units ||
         std::chrono::steady_clock::now() - batchStart_ >= batchLimits_.duration;
}

void TBatchWriter::Commit(bool batchFull) {
  if (target_.InTransaction()) {
    try {
      target_.CommitTransaction();
    } catch (...) {
      DropBatch();
      throw;
    }
  }
  linesDue_.store(batchFull ? written_ - 1 : written_, std::memory_order_release);
}

void TBatchWriter::DropBatch() noexcept {
  try {
    target_.RollbackTransaction();
  } catch (...) {
    // The flag stays set; closing the connection rolls the batch back.
  }
}
