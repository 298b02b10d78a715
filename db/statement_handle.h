#pragma once

#include <memory>

struct sqlite3_stmt;

// A prepared statement, finalized when its owner lets it go.
struct TStatementFinalizer {
  void operator()(sqlite3_stmt* statement) const;
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalizer>;
