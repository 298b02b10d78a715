#include "convert/change_times.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "convert/conversion_error.h"
#include "tests/support/test_support.h"

namespace {

// The rule as plainly as it can be said, with no care for time or space:
// an edit's first time is its source time unless another author holds it,
// else the next time nobody holds; a field goes to the edit's first time
// that does not store it yet, a new time being taken as above.
class TPlainTimes {
 public:
  std::int64_t Place(std::int64_t ticket, std::int64_t time, const std::string& author,
                     const std::string& field) {
    std::vector<std::int64_t>& times = edits_[{ticket, time, author}];
    if (times.empty()) {
      const auto holder = holders_.find({ticket, time});
      times.push_back(
          holder == holders_.end() || holder->second == author ? time : NextUnheld(ticket, time));
      holders_.insert({{ticket, times.back()}, author});
    }
    for (std::size_t i = 0;; ++i) {
      if (i == times.size()) {
        times.push_back(NextUnheld(ticket, times.back() + 1));
        holders_.insert({{ticket, times.back()}, author});
      }
      if (stored_.insert({ticket, times[i], field}).second) return times[i];
    }
  }

 private:
  std::int64_t NextUnheld(std::int64_t ticket, std::int64_t time) const {
    while (holders_.count({ticket, time}) != 0) ++time;
    return time;
  }

  std::map<std::tuple<std::int64_t, std::int64_t, std::string>, std::vector<std::int64_t>> edits_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::string> holders_;
  std::set<std::tuple<std::int64_t, std::int64_t, std::string>> stored_;
};

// Crowded histories, drawn at random: few tickets, seconds, authors and
// fields, so that edits collide, move, repeat fields and land on the times
// of others in every order.
TEST(ChangeTimes, AgreesWithThePlainRuleOnCrowdedHistories) {
  std::mt19937 random(20261216);
  for (int history = 0; history < 300; ++history) {
    TChangeTimes times("INSERT");
    TPlainTimes plain;
    const int tickets = 1 + history % 3;
    const int seconds = 1 + history % 5;
    const int authors = 1 + history % 4;
    const int fields = 1 + history % 6;
    for (int change = 0; change < 60; ++change) {
      const std::int64_t ticket = random() % tickets;
      const std::int64_t time = 10 * (random() % seconds) + random() % 2;
      const std::string author = "a" + std::to_string(random() % authors);
      const std::string field = "f" + std::to_string(random() % fields);
      ASSERT_EQ(times.Place(ticket, time, author, field), plain.Place(ticket, time, author, field))
          << "history " << history << ", change " << change;
    }
  }
}

// At the end of the time range there is no next time to move to.
TEST(ChangeTimes, NoTimeAfterTheLargestFails) {
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  TChangeTimes times("INSERT INTO ticket_change");
  EXPECT_EQ(times.Place(1, kLast, "ann", "status"), kLast);
  EXPECT_EQ(FailureOf<EDataError>([&] { times.Place(1, kLast, "ann", "status"); }),
            "Error executing SQL \"INSERT INTO ticket_change\" : no free time after "
            "9223372036854775807");
}

}  // namespace
