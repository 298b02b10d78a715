#include "convert/queued_unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/sqlite_database.h"

namespace {

const std::string kFirst = "INSERT INTO t (a, b) VALUES (?, ?);";
const std::string kSecond = "INSERT INTO u (c) VALUES (?);";

// What a value is, whichever way it is held.
std::string Shown(const TBoundValue& value) {
  if (value.kind() == TBoundValue::Kind::Integer) return "i:" + std::to_string(value.integer());
  return "t:" + std::string(value.text());
}

}  // namespace

// Every value comes out of the packed unit as it went in, statement by
// statement: texts of any length and bytes (zero bytes, the empty text),
// integers at both ends of their range. A unit cleared and filled again
// holds the new values alone.
TEST(QueuedUnit, ValuesComeOutAsTheyWentIn) {
  const std::string zeroes("a\0b\0", 4);
  const std::string large(100000, 'x');
  const std::vector<TBoundValue> first = {
      TBoundValue::Integer(std::numeric_limits<std::int64_t>::min()),
      TBoundValue::Borrowed(zeroes)};
  const std::vector<TBoundValue> second = {TBoundValue::Text("")};
  const std::vector<TBoundValue> third = {
      TBoundValue::Integer(std::numeric_limits<std::int64_t>::max()), TBoundValue::Borrowed(large)};

  TQueuedUnit unit;
  for (int round = 0; round < 2; ++round) {
    unit.Clear();
    unit.Add(&kFirst, first);
    unit.Add(&kSecond, second);
    unit.Add(&kFirst, third);
    unit.Add(&kSecond, {});

    ASSERT_EQ(unit.statements.size(), 4U);
    EXPECT_EQ(unit.statements[1].sql, &kSecond);
    EXPECT_EQ(unit.statements[3].values, 0U);
    EXPECT_GT(unit.bytes, zeroes.size() + large.size());
    std::vector<TBoundValue> unpacked = {TBoundValue::Integer(7)};  // appended to
    unit.Unpack(unpacked);
    std::vector<std::string> shown;
    for (const TBoundValue& value : unpacked) shown.push_back(Shown(value));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "i:7", "i:" + std::to_string(first[0].integer()), "t:" + zeroes,
                         "t:", "i:" + std::to_string(third[0].integer()), "t:" + large}));
  }
}

// An empty text unpacked binds as an empty text, not as NULL, and a text
// with zero bytes keeps all of them.
TEST(QueuedUnit, UnpackedTextsBindWhole) {
  std::unique_ptr<TSQLiteDatabase> db = TSQLiteDatabase::InMemory();
  db->RunStatement("CREATE TABLE t (a, b);");
  const std::string zeroes("a\0b", 3);
  TQueuedUnit unit;
  unit.Add(&kFirst, std::vector<TBoundValue>{TBoundValue::Text(""), TBoundValue::Borrowed(zeroes)});
  std::vector<TBoundValue> unpacked;
  unit.Unpack(unpacked);
  db->RunStatement(kFirst, unpacked);
  EXPECT_EQ(
      db->RunQuery("SELECT typeof(a) || ' ' || length(CAST(b AS BLOB)) FROM t;").ColumnText(0),
      "text 3");
}
