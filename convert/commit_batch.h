#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "convert/batch_writer.h"
#include "convert/held_lines.h"
#include "convert/log.h"
#include "db/bound_value.h"

class TSQLiteDatabase;

// Groups the writes of a run into few commits while every unit stays
// atomic, and hands them to a writer on a thread of its own
// (TBatchWriter), so that reading the source and preparing the rows go on
// while SQLite writes. A unit (the statements that are stored together or
// not at all) is queued whole with a copy of its values. The batch is
// committed when it is full and at the end of each step; a failing unit is
// undone alone, every unit before it is committed, and its failure stops
// the reading at the next unit queued or at the step's end, with the same
// exception.
//
// The log lines of a step are held until the commit of the batch they fall
// in (with the unit queued next), and shown in order on this thread, never
// on the writer's: a commit that fails drops its units and their lines
// together, and the lines after a failing unit are dropped with the units
// read after it, so the log never shows more than the target holds. Outside a step
// each unit is a batch of its own, written before the call returns, and
// lines go straight through.
//
// Borrows the target connection, which it lends back through Target() with
// every queued unit written. Used from one thread.
class TCommitBatch : public TLog {
 public:
  explicit TCommitBatch(TLog& shown, TBatchLimits limits = {}) : shown_(shown), limits_(limits) {}
  ~TCommitBatch() override;
  TCommitBatch(const TCommitBatch&) = delete;
  TCommitBatch& operator=(const TCommitBatch&) = delete;

  // Starts the writer on `target`, or (nullptr) stops it, dropping what is
  // still queued.
  void SetTarget(TSQLiteDatabase* target);
  // The target, once every unit queued so far is written (full batches
  // committed, the one in progress open): for reading it, or for a
  // statement outside any unit.
  TSQLiteDatabase& Target();

  // Held while a step or a batch is open, shown at once otherwise.
  void Append(const std::string& line) override { Add(line, false); }
  void AppendRow(const std::string& line) override { Add(line, true); }
  // Progress is shown at once: it tells what is read, not what is stored.
  void Progress(const char* step, long long done, long long total) override {
    shown_.Progress(step, done, total);
  }

  // Runs `body` as a step and returns what it returns.
  template <typename Body>
  std::invoke_result_t<Body&> RunStep(Body&& body) {
    ++stepDepth_;
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      RunInStep(body);
      EndStep();
    } else {
      std::invoke_result_t<Body&> result = RunInStep(body);
      EndStep();
      return result;
    }
  }

  // A unit of one statement, or a statement of the unit that RunUnit runs;
  // the values are copied.
  void RunStatementUnit(std::string_view sql, std::span<const TBoundValue> values);

  // The statements that `body` runs through RunStatementUnit form one unit.
  // A failure inside `body` drops them all.
  template <typename Body>
  void RunUnit(Body&& body) {
    ++unitDepth_;
    try {
      body();
    } catch (...) {
      if (--unitDepth_ == 0) DropUnit();
      throw;
    }
    if (--unitDepth_ == 0) QueueUnit();
  }

 private:
  template <typename Body>
  decltype(auto) RunInStep(Body& body) {
    try {
      return body();
    } catch (...) {
      EndStep();  // a failure of the writer before this one goes on instead
      throw;
    }
  }

  void Add(const std::string& line, bool row);
  // Queues the unit put together, or forgets it.
  void QueueUnit();
  void DropUnit();
  void Queue(TQueuedUnit unit);
  void EndStep();
  // Waits for the writer; `commit`: the batch in progress committed too.
  void Wait(bool commit);
  // Whether a line held after the `tag`-th unit queued may be shown.
  bool Stored(long long tag) const;
  void ShowStored();
  // After a failure: the lines of units that are not stored go.
  void DropUnstored();
  const std::string* Interned(std::string_view sql);

  TLog& shown_;
  const TBatchLimits limits_;
  TSQLiteDatabase* target_ = nullptr;
  int stepDepth_ = 0;
  int unitDepth_ = 0;
  // The unit being put together, while `building_`.
  TQueuedUnit unit_;
  bool building_ = false;
  const std::string* lastSql_ = nullptr;  // the statement text interned last
  // Units up to here were dropped by a failure: their lines are gone.
  long long dropped_ = 0;
  THeldLines held_;
  // Statement texts, each kept once for the queued units that name it.
  struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_set<std::string, TTextHash, std::equal_to<>> statements_;
  std::unique_ptr<TBatchWriter> writer_;  // last: stops before the texts go
};
