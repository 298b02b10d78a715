#include "convert/held_lines.h"

#include <algorithm>
#include <utility>

namespace {

// A line's string that grew beyond this gives its room back when the line
// is dropped: the ring keeps short strings only.
constexpr std::size_t kKeptRoom = 256;

}  // namespace

void THeldLines::PushBack(std::string_view text, bool row, long long tag) {
  if (count_ == slots_.size()) Grow();
  TLine& line = slots_[(first_ + count_) % slots_.size()];
  line.text.assign(text);
  line.row = row;
  line.tag = tag;
  ++count_;
}

void THeldLines::PopFront() {
  TLine& line = slots_[first_];
  if (line.text.capacity() > kKeptRoom) std::string().swap(line.text);
  first_ = (first_ + 1) % slots_.size();
  --count_;
}

void THeldLines::Clear() {
  first_ = 0;
  count_ = 0;
}

void THeldLines::Grow() {
  std::vector<TLine> grown(std::max<std::size_t>(64, slots_.size() * 2));
  for (std::size_t i = 0; i < count_; ++i) {
    grown[i] = std::move(slots_[(first_ + i) % slots_.size()]);
  }
  slots_.swap(grown);
  first_ = 0;
}
