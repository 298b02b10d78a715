#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "convert/queued_unit.h"
#include "db/bound_value.h"
#include "db/row_feed.h"

class TSQLiteDatabase;

// When a batch is full: after this many units or this much time since its
// first one, whichever comes first. Measured: SQLite copies a page into the
// journal once per transaction, and each commit syncs the journal and the
// file, so small batches copy the busy index pages again and again and wait
// for the disk more often; at 20,000 tickets 2,000 units took half as long
// again as 10,000, and at 80,000 tickets batches of 10,000 units (100
// commits, 0.5 s of syncing) took longer than batches of a fifth of a
// second (40 commits). The time limit decides, which keeps the log moving;
// the count bounds a batch of small units on a much faster machine.
struct TBatchLimits {
  int units = 100000;
  std::chrono::milliseconds duration{200};
};

// How much the reading side may run ahead of the writing: this many units
// or this many bytes of their values waiting, whichever comes first (and
// as much again that the writer has taken and is writing). A unit larger
// than that (a huge text) goes alone once the writer is idle, and is
// written before Push() returns. Units are handed over in groups of
// `handOver`, or fewer when they hold that many bytes, so that the two
// threads meet once per group, not once per unit.
struct TQueueLimits {
  std::size_t units = 1024;
  std::size_t bytes = std::size_t{8} << 20;
  std::size_t handOver = 128;
  std::size_t handOverBytes = std::size_t{1} << 20;
};

// Writes queued units into the target on a thread of its own, in the order
// they come, committing them in batches (TBatchLimits) and whenever a
// commit is asked for. Each unit is a savepoint inside the transaction of
// its batch (a unit of one statement needs none: SQLite undoes a failing
// statement by itself), so a failing unit is undone alone, the units before
// it are committed, and the failure is kept for the reading side; the units
// queued after it are dropped unwritten. When SQLite ends the whole
// transaction itself (a full disk, an I/O error) or a commit fails, the
// batch is lost instead.
//
// Inserts of one statement in a row (units of one insert each, or the
// statements of one unit) go as one statement over their rows
// (TSQLiteDatabase::InsertRows): a row that fails there is written alone
// afterwards, the way it would have been without the others, so what is
// stored, committed and raised is the same.
//
// The reading side (one thread) pushes units and waits; the failure comes
// out of its next Push() that hands a group over or its next Wait(), once,
// as the very exception the writing raised. LinesDue() tells which of the log lines that the
// reading side holds may be shown: a line goes with the batch that the next unit after it falls in,
// so it is shown once that batch is committed, and dropped with it. While the writer waits for
// units (after Wait()), the reading side may use the connection itself.
//
// Borrows the connection; the thread ends with the object, which drops
// what is still queued and leaves a batch in progress open (closing the
// connection rolls it back). Terminating signals are blocked on the
// writer's thread, so their handlers run on the reading one.
class TBatchWriter {
 public:
  TBatchWriter(TSQLiteDatabase& target, TBatchLimits batchLimits, TQueueLimits queueLimits = {});
  ~TBatchWriter();
  TBatchWriter(const TBatchWriter&) = delete;
  TBatchWriter& operator=(const TBatchWriter&) = delete;

  // An empty unit to fill for the next Push(): one that the writer is done
  // with, which keeps its room, or a new one.
  TQueuedUnit Recycled();
  // Queues `unit`, waiting while the queue is full.
  void Push(TQueuedUnit unit);
  // Waits until every pushed unit is written; with `commit`, the batch open
  // then is committed too.
  void Wait(bool commit);
  // How many units were pushed.
  long long Pushed() const { return pushed_; }
  // A line held when Pushed() was at most this may be shown.
  long long LinesDue() const { return linesDue_.load(std::memory_order_acquire); }

 private:
  void Run();
  // Writes the first of `units`, or the run of them that begins there, and
  // returns how many it wrote.
  std::size_t WriteFrom(std::span<const TQueuedUnit> units);
  // How many of `units`, from the first, are units of one insert of rows
  // (TSQLiteDatabase::InsertRows) that fit in the batch.
  std::size_t RowInsertRun(std::span<const TQueuedUnit> units);
  // Writes a run of units of one statement each as one statement, and
  // returns how many it wrote: fewer than all when one failed there, which
  // is then written (and fails) alone, as it would have without the others.
  std::size_t WriteRowInsertRun(std::span<const TQueuedUnit> units);
  // How many of `units`, from the first, have the first one's shape and fit
  // in the batch, when units of that shape may go as a group; 0 otherwise.
  std::size_t UnitGroup(std::span<const TQueuedUnit> units);
  // Whether units of the shape of `unit` may go as a group.
  bool GroupsStatements(const TQueuedUnit& unit);
  // Writes a group of units of one shape under one savepoint, each run of
  // one statement over the rows of all units at once. When any of it fails,
  // the group is undone and its units are written one by one, as they would
  // have been without it (a failure that ends the transaction loses the
  // batch either way). Returns how many it wrote.
  std::size_t WriteUnitGroup(std::span<const TQueuedUnit> units);
  // The group's statements; false when a row failed.
  bool WriteGroupStatements(std::span<const TQueuedUnit> units);
  void OpenBatch();
  void Write(const TQueuedUnit& unit);
  void WriteStatements(const TQueuedUnit& unit);
  // The values of each statement of `units`, in order, in statementValues_.
  void UnpackStatements(std::span<const TQueuedUnit> units);
  // Writes the statements of a unit of several (unpacked), a run of one
  // insert as one statement; false when such a run failed, which is then
  // undone with the rest of the unit.
  bool WriteUnitInRuns(const TQueuedUnit& unit);
  bool InsertsRows(const std::string* sql);
  // Runs `write`, a write of statements that need no savepoint (SQLite
  // undoes a failing one by itself), and returns what it returns; on a
  // failure the units before are committed, or the batch is lost when
  // SQLite ended it, and the failure goes on.
  template <typename Body>
  decltype(auto) WrittenAlone(Body write);
  void AfterFailedStatement(bool transactionEnded);
  void AbandonUnit(bool transactionEnded);
  bool Full() const;
  // `batchFull`: the batch is committed because it is full, and the lines
  // after its last unit wait for the next one.
  void Commit(bool batchFull = false);
  void DropBatch() noexcept;
  // Hands the gathered units to the writer, waiting for room.
  void HandOver();
  template <typename Condition>
  void WaitAsReader(std::unique_lock<std::mutex>& lock, Condition condition);
  // Rethrows a failure not yet handed on; with the lock held.
  void ThrowFailure();
  // Keeps the units that came back from the writer for Recycled().
  void Reuse(std::vector<TQueuedUnit>& returned);

  TSQLiteDatabase& target_;
  const TBatchLimits batchLimits_;
  const TQueueLimits queueLimits_;

  // The writer's own: the batch in progress and the units written.
  int unitsInBatch_ = 0;
  std::chrono::steady_clock::time_point batchStart_;
  long long written_ = 0;  // the place of the last unit written
  std::atomic<long long> linesDue_ = 0;

  // Whether each statement text can insert rows in runs, and the table it
  // inserts into (InsertedTable).
  std::unordered_map<const std::string*, bool> insertsRows_;
  std::unordered_map<const std::string*, std::string> insertedTables_;
  // The rows of one statement across the units of a group.
  std::vector<TRowFeed::TRow> runRows_;
  // The values of the units being written, unpacked, and those of each
  // of their statements.
  std::vector<TBoundValue> unpacked_;
  std::vector<TRowFeed::TRow> statementValues_;

  // The reading side's own: the units gathered for the next hand-over.
  long long pushed_ = 0;
  std::vector<TQueuedUnit> gathered_;
  std::size_t gatheredBytes_ = 0;
  std::vector<TQueuedUnit> returned_;  // taken from spent_ under the mutex
  std::vector<TQueuedUnit> reusable_;

  // Shared, under the mutex.
  std::mutex mutex_;
  std::condition_variable writerWakes_;
  std::condition_variable readerWakes_;
  std::vector<TQueuedUnit> queue_;
  std::size_t queuedBytes_ = 0;
  // Units written, handed back to the reading side to be filled again: in
  // the steady state a unit costs no allocation, and memory stays with the
  // thread that took it, so the threads never contend for the allocator's
  // locks over each value.
  std::vector<TQueuedUnit> spent_;
  bool writing_ = false;  // units taken from the queue are being written
  bool writerWaiting_ = false;
  bool readerWaiting_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;

  std::thread thread_;  // last: starts once everything above is ready
};
