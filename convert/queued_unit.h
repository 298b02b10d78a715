#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "db/bound_value.h"

// One statement of a queued unit: its text, which lives as long as the
// writer (the reading side keeps one copy of each text), and how many of the
// unit's values are its own.
struct TQueuedStatement {
  const std::string* sql;
  std::size_t values;
};

// The statements that are stored together or not at all, or (without
// statements, `commit` set) the request to commit the batch open then.
//
// The values of all its statements are packed one after another into one
// buffer of bytes. A unit is filled on the reading thread and read on the
// writing one, then filled again, and every cache line of it costs a miss
// on each side: packed, a row of ticket history is a few lines, not a
// vector of values with a string each.
struct TQueuedUnit {
  std::vector<TQueuedStatement> statements;
  std::string values;  // packed (Add, Unpack)
  bool commit = false;
  std::size_t bytes = 0;   // what it holds, for the queue's limit
  long long sequence = 0;  // its place among the units pushed, from 1

  // Adds a statement with a copy of its values; adds nothing when it fails.
  void Add(const std::string* sql, std::span<const TBoundValue> statementValues);
  // Empties the unit and keeps its room.
  void Clear();
  // Appends the values of all statements, in order, to `out`; their texts
  // are views into this unit, valid while it stays as it is.
  void Unpack(std::vector<TBoundValue>& out) const;
};
