#include "convert/held_lines.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

// Lines come out in the order they went in, with their kind and tag, while
// the ring wraps around and grows with lines still held across its end;
// a long line does not change what the next one in its slot holds.
TEST(HeldLines, LinesComeOutInOrderAcrossWrapsAndGrowth) {
  THeldLines held;
  std::deque<std::string> expected;
  long long next = 0;
  const auto push = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++next) {
      const std::string text =
          next % 7 == 0 ? std::string(300, 'x') + std::to_string(next) : std::to_string(next);
      held.PushBack(text, next % 2 == 0, next);
      expected.push_back(text);
    }
  };
  const auto pop = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_FALSE(held.Empty());
      const THeldLines::TLine& line = held.Front();
      EXPECT_EQ(line.text, expected.front());
      EXPECT_EQ(line.row, line.tag % 2 == 0);
      held.PopFront();
      expected.pop_front();
    }
  };
  for (int round = 0; round < 20; ++round) {
    push(50 + 13 * static_cast<std::size_t>(round));
    pop(40 + 11 * static_cast<std::size_t>(round));
  }
  pop(expected.size());
  EXPECT_TRUE(held.Empty());

  push(5);
  held.Clear();
  expected.clear();
  EXPECT_TRUE(held.Empty());
  push(3);
  pop(3);
  EXPECT_TRUE(held.Empty());
}
