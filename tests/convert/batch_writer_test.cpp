// The writer thread behind a run's units: what the reading side pushes is
// written in order through a bounded queue, a failure comes back to the
// reading side as the exception SQLite raised, and the connection is handed
// back and forth without a race (this file also runs under ThreadSanitizer).

#include "convert/batch_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/sqlite_database.h"
#include "db/sqlite_exception.h"
#include "tests/support/test_support.h"

namespace {

const std::string kWriterInsertRow = "INSERT INTO t (n, text) VALUES (?, ?);";
const std::string kWriterInsertMark = "INSERT INTO mark (n) VALUES (?);";

// A target in memory with a table whose `n` is unique, so a repeated number
// is refused.
std::unique_ptr<TSQLiteDatabase> WriterTarget() {
  std::unique_ptr<TSQLiteDatabase> target = TSQLiteDatabase::InMemory();
  target->RunStatement("CREATE TABLE t (n INTEGER UNIQUE, text TEXT);");
  target->RunStatement("CREATE TABLE mark (n INTEGER);");
  return target;
}

// The shapes of unit a failure is tried in: inserts of one statement in a
// row go as one statement, across units and within one.
enum class TWriterUnitShape { OneRow, RowAndMark, RowAndMarks, TwoRows };

TQueuedUnit WriterShapedUnit(std::int64_t n, TWriterUnitShape shape, const std::string& text = "") {
  TQueuedUnit unit;
  if (shape == TWriterUnitShape::TwoRows) {
    // The refused number second: the unit's own run fails at its end.
    unit.Add(&kWriterInsertRow, {{TBoundValue::Integer(n + 10000), TBoundValue::Text("")}});
  }
  unit.Add(&kWriterInsertRow, {{TBoundValue::Integer(n), TBoundValue::Borrowed(text)}});
  const int marks = shape == TWriterUnitShape::RowAndMark    ? 1
                    : shape == TWriterUnitShape::RowAndMarks ? 3
                                                             : 0;
  for (int mark = 0; mark < marks; ++mark) {
    unit.Add(&kWriterInsertMark, {{TBoundValue::Integer(n)}});
  }
  // What the queue counts is the text alone, so that the limits below
  // read as texts.
  unit.bytes = text.size();
  return unit;
}

// A unit of one row, and with `marked` a second statement in the same unit.
TQueuedUnit WriterRowUnit(std::int64_t n, const std::string& text = "", bool marked = false) {
  return WriterShapedUnit(n, marked ? TWriterUnitShape::RowAndMark : TWriterUnitShape::OneRow,
                          text);
}

std::string WriterQuery(TSQLiteDatabase& target, const std::string& sql) {
  return target.RunQuery(sql).ColumnText(0);
}

TBatchLimits WriterBatchesOf(int units) { return {units, std::chrono::hours(1)}; }

}  // namespace

// A queue of two units and a few bytes: the reading side waits for room
// again and again, and a text larger than the whole limit passes alone.
// Every unit arrives, in order, with its text whole.
TEST(BatchWriter, BoundedQueueWritesEveryUnitInOrder) {
  std::unique_ptr<TSQLiteDatabase> target = WriterTarget();
  const std::string large(1 << 20, 'x');
  {
    TBatchWriter writer(*target, WriterBatchesOf(7), {2, 64});
    for (int n = 1; n <= 3000; ++n) {
      writer.Push(WriterRowUnit(n, n % 1000 == 0 ? large : std::to_string(n), n % 3 == 0));
    }
    writer.Wait(true);
    EXPECT_EQ(writer.Pushed(), 3000);
    EXPECT_EQ(writer.LinesDue(), 3000);
  }
  EXPECT_FALSE(target->InTransaction());
  EXPECT_EQ(WriterQuery(*target, "SELECT count(*) FROM t WHERE n = rowid;"), "3000");
  EXPECT_EQ(WriterQuery(*target, "SELECT count(*) FROM mark;"), "1000");
  EXPECT_EQ(WriterQuery(*target, "SELECT sum(length(text) = 1048576) FROM t;"), "3");
  EXPECT_EQ(WriterQuery(*target, "SELECT text FROM t WHERE n = 2999;"), "2999");
}

// A unit beyond the byte limit is written before Push() returns, so the
// reading side never holds a second one while the first waits.
TEST(BatchWriter, UnitBeyondTheLimitIsWrittenBeforeReadingGoesOn) {
  std::unique_ptr<TSQLiteDatabase> target = WriterTarget();
  TBatchWriter writer(*target, WriterBatchesOf(1000), {100, 1000, 10, 100});
  for (int n = 1; n <= 50; ++n) writer.Push(WriterRowUnit(n, "small"));
  writer.Push(WriterRowUnit(51, std::string(5000, 'x')));
  EXPECT_EQ(WriterQuery(*target, "SELECT count(*) FROM t;"), "51");
  writer.Wait(true);
}

// A refused unit: the units before it are committed, it is undone whole
// (its other statements too), the units queued after it are never written,
// and the reading side gets SQLite's own exception, once; the writer then
// goes on with what comes next. The same whether the unit fails in a run of
// one insert (across units or within the unit) or alone, early in a batch
// or in the middle of a long one.
TEST(BatchWriter, FailureComesBackOnceAsTheExceptionRaised) {
  const struct {
    TWriterUnitShape shape;
    const char* name;
    const char* marks;  // marks stored
    const char* rows;   // rows stored, in order
  } shapes[] = {
      {TWriterUnitShape::OneRow, "unit of one statement", "0", "5,1,2,3,4"},
      {TWriterUnitShape::RowAndMark, "unit of two statements", "4", "5,1,2,3,4"},
      {TWriterUnitShape::RowAndMarks, "unit with a run of marks", "12", "5,1,2,3,4"},
      {TWriterUnitShape::TwoRows, "unit whose own run fails", "0",
       "5,10001,1,10002,2,10003,3,10004,4"},
  };
  for (const auto& shape : shapes) {
    for (const int batch : {3, 1000}) {
      SCOPED_TRACE(std::string(shape.name) + ", batches of " + std::to_string(batch));
      std::unique_ptr<TSQLiteDatabase> target = WriterTarget();
      target->RunStatement("INSERT INTO t VALUES (5, 'there before');");
      TBatchWriter writer(*target, WriterBatchesOf(batch));
      std::optional<ESQLiteException> failure;
      try {
        for (int n = 1; n <= 1000; ++n) writer.Push(WriterShapedUnit(n, shape.shape));
        writer.Wait(true);
      } catch (const ESQLiteException& raised) {
        failure = raised;
      }
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(std::string(failure->what()), "Error executing SQL statement \"" +
                                                  kWriterInsertRow +
                                                  "\" : UNIQUE constraint failed: t.n");
      EXPECT_EQ(failure->ExtendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
      EXPECT_EQ(writer.LinesDue(), 4);

      writer.Wait(true);  // handed on already
      EXPECT_FALSE(target->InTransaction());
      EXPECT_EQ(
          WriterQuery(*target, "SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY rowid);"),
          shape.rows);
      EXPECT_EQ(WriterQuery(*target, "SELECT count(*) FROM mark;"), shape.marks);

      writer.Push(WriterRowUnit(2000));
      writer.Wait(true);
      EXPECT_EQ(WriterQuery(*target, "SELECT count(*) FROM t WHERE n = 2000;"), "1");
    }
  }
}

// Units of several inserts are written in groups where that cannot change
// what is stored: every table gets its rows in the order of the units and
// of their statements, whatever the shape of the unit (a text that comes
// back later in the unit, two texts into one table, or one of each table).
TEST(BatchWriter, RowsKeepTheirOrderWhateverTheUnitsShape) {
  const std::string insertText = "INSERT INTO t (text, n) VALUES (?, ?);";
  const std::string insertMarkText = "INSERT INTO MARK (n) VALUES (?);";
  const struct {
    const char* name;
    std::vector<std::pair<const std::string*, std::int64_t>> statements;  // text, n + offset
  } shapes[] = {
      {"one statement per table", {{&kWriterInsertRow, 0}, {&kWriterInsertMark, 0}}},
      {"a run of rows and marks",
       {{&kWriterInsertRow, 0},
        {&kWriterInsertRow, 10000},
        {&kWriterInsertMark, 0},
        {&kWriterInsertMark, 1}}},
      {"a text that comes back",
       {{&kWriterInsertRow, 0}, {&kWriterInsertMark, 0}, {&kWriterInsertRow, 10000}}},
      {"two texts into one table", {{&kWriterInsertRow, 0}, {&insertText, 10000}}},
      {"one table spelt two ways", {{&kWriterInsertMark, 0}, {&insertMarkText, 1}}},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::unique_ptr<TSQLiteDatabase> target = WriterTarget();
    std::string rows;
    std::string marks;
    {
      TBatchWriter writer(*target, WriterBatchesOf(7));
      for (std::int64_t n = 1; n <= 100; ++n) {
        TQueuedUnit unit;
        for (const auto& [sql, offset] : shape.statements) {
          const std::int64_t value = n + offset;
          if (sql == &insertText) {
            unit.Add(sql, {{TBoundValue::Text(""), TBoundValue::Integer(value)}});
          } else if (sql == &kWriterInsertRow) {
            unit.Add(sql, {{TBoundValue::Integer(value), TBoundValue::Text("")}});
          } else {
            unit.Add(sql, {{TBoundValue::Integer(value)}});
          }
          std::string& list = sql == &kWriterInsertRow || sql == &insertText ? rows : marks;
          list += (list.empty() ? "" : ",") + std::to_string(value);
        }
        writer.Push(std::move(unit));
      }
      writer.Wait(true);
    }
    EXPECT_EQ(WriterQuery(*target, "SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY rowid);"),
              rows);
    EXPECT_EQ(
        WriterQuery(*target, "SELECT group_concat(n) FROM (SELECT n FROM mark ORDER BY rowid);"),
        marks);
  }
}

// A full disk makes SQLite end the whole transaction: the batch of the
// failing unit is lost, the batches before it stay, and the same failure
// comes back, whether the units go as runs of one insert or as groups.
TEST(BatchWriter, TransactionEndedBySQLiteLosesTheBatchInEveryShape) {
  for (const TWriterUnitShape shape : {TWriterUnitShape::OneRow, TWriterUnitShape::RowAndMark}) {
    SCOPED_TRACE(shape == TWriterUnitShape::OneRow ? "units of one row"
                                                   : "units of two statements");
    TTempDir dir;
    const std::string path = dir.File("full.db");
    ExecSql(path, "CREATE TABLE t (n INTEGER UNIQUE, text TEXT); CREATE TABLE mark (n INTEGER);");
    TSQLiteDatabase target(path);
    const std::string pages = target.RunQuery("PRAGMA page_count;").ColumnText(0);
    target.RunQuery("PRAGMA max_page_count = " + std::to_string(std::stoi(pages) + 2) + ";");
    const std::string large(100000, 'x');
    std::optional<ESQLiteException> failure;
    {
      TBatchWriter writer(target, WriterBatchesOf(3));
      try {
        for (int n = 1; n <= 10; ++n) writer.Push(WriterShapedUnit(n, shape, n == 8 ? large : ""));
        writer.Wait(true);
      } catch (const ESQLiteException& raised) {
        failure = raised;
      }
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->ExtendedResultCode(), SQLITE_FULL);
      EXPECT_EQ(writer.LinesDue(), 5);  // a line after unit 6 goes with the lost batch
    }
    EXPECT_FALSE(target.InTransaction());
    EXPECT_EQ(WriterQuery(target, "SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY rowid);"),
              "1,2,3,4,5,6");
    EXPECT_EQ(WriterQuery(target, "SELECT count(*) FROM mark;"),
              shape == TWriterUnitShape::OneRow ? "0" : "6");
  }
}

// The reading side reads the target between batches of pushes, through the
// same connection, while the writer's batch is still open: it sees every
// unit pushed so far.
TEST(BatchWriter, TargetIsReadWithEveryPushedUnitWritten) {
  std::unique_ptr<TSQLiteDatabase> target = WriterTarget();
  TBatchWriter writer(*target, WriterBatchesOf(1000), {8, 1 << 20});
  for (int n = 1; n <= 5000; ++n) {
    writer.Push(WriterRowUnit(n, std::to_string(n)));
    if (n % 250 == 0) {
      writer.Wait(false);
      ASSERT_EQ(WriterQuery(*target, "SELECT count(*) FROM t;"), std::to_string(n));
    }
  }
  writer.Wait(true);
  EXPECT_FALSE(target->InTransaction());
}

// A writer that goes while units wait (the run stopped on the reading
// side) commits none of them and leaves its batch to the connection.
TEST(BatchWriter, StoppedWriterDropsWhatIsQueued) {
  std::unique_ptr<TSQLiteDatabase> target = WriterTarget();
  {
    TBatchWriter writer(*target, WriterBatchesOf(1000000), {1000000, std::size_t{1} << 30});
    for (int n = 1; n <= 20000; ++n) writer.Push(WriterRowUnit(n, std::to_string(n)));
  }
  if (target->InTransaction()) target->RollbackTransaction();
  EXPECT_EQ(WriterQuery(*target, "SELECT count(*) FROM t;"), "0");
}
