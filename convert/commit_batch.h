#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "convert/log.h"
#include "db/bound_value.h"
#include "db/sqlite_exception.h"

class TSQLiteDatabase;

// When a batch is full: after this many units or this much time since its
// first one, whichever comes first. Measured: SQLite copies a page into the
// journal once per transaction, so small batches copy the busy index pages
// again and again; at 20,000 tickets 2,000 units took half as long again as
// 10,000. Beyond that the time limit decides, which keeps the log moving.
struct TBatchLimits {
  int units = 10000;
  std::chrono::milliseconds duration{200};
};

// Groups the writes of a run into few commits while every unit stays
// atomic. A unit (the statements that are stored together or not at all) is
// a savepoint inside the transaction of a batch; the batch is committed when
// it is full, at the end of each step and before a failure goes on, so a
// failing unit is rolled back alone and every unit before it is stored.
//
// The log lines of a step are held until the commit that stores what they
// report: a commit that fails drops its units and their lines together, so
// the log never shows more than the target holds. Outside a step each unit
// is a batch of its own and lines go straight through.
//
// Borrows the target connection; used from one thread.
class TCommitBatch : public TLog {
 public:
  explicit TCommitBatch(TLog& shown, TBatchLimits limits = {}) : shown_(shown), limits_(limits) {}

  void SetTarget(TSQLiteDatabase* target) { target_ = target; }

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

  // A unit of one statement. SQLite undoes a failing statement by itself and
  // keeps the transaction, so no savepoint is needed around it.
  void RunStatementUnit(std::string_view sql, std::span<const TBoundValue> values);

  template <typename Body>
  void RunUnit(Body&& body) {
    BeginUnit();
    try {
      body();
    } catch (const ESQLiteException& failure) {
      AbandonUnit(failure.EndedTransaction());
      throw;
    } catch (...) {
      AbandonUnit(false);
      throw;
    }
    EndUnit();
  }

 private:
  template <typename Body>
  decltype(auto) RunInStep(Body& body) {
    try {
      return body();
    } catch (...) {
      EndStep();  // a commit that fails here stops the run with its own failure
      throw;
    }
  }

  void Add(const std::string& line, bool row);
  void OpenBatch();
  void BeginUnit();
  void EndUnit();
  // `transactionEnded`: SQLite rolled the whole transaction back itself.
  void AbandonUnit(bool transactionEnded);
  void AfterFailedStatement(bool transactionEnded);
  void UnitDone();
  void EndStep();
  bool Full() const;
  void Commit();
  void DropBatch() noexcept;
  void ShowHeld();

  TLog& shown_;
  const TBatchLimits limits_;
  TSQLiteDatabase* target_ = nullptr;
  int stepDepth_ = 0;
  int unitDepth_ = 0;
  int unitsInBatch_ = 0;
  std::chrono::steady_clock::time_point batchStart_;
  struct THeldLine {
    std::string text;
    bool row;
  };
  std::vector<THeldLine> held_;
};
