#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Log lines held in order until they may be shown. A ring whose slots, and
// the strings in them, are filled again and again: once it has grown to
// the most lines held at once, holding a line costs no allocation (a batch
// holds a line for every row it writes).
class THeldLines {
 public:
  struct TLine {
    std::string text;
    bool row = false;
    long long tag = 0;  // the units queued before it
  };

  bool Empty() const { return count_ == 0; }
  TLine& Front() { return slots_[first_]; }
  void PushBack(std::string_view text, bool row, long long tag);
  // Drops the front line.
  void PopFront();
  void Clear();

 private:
  void Grow();

  std::vector<TLine> slots_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};
