#pragma once

#include <map>
#include <set>
#include <string>

// A way for SQLite to open a database file and its journal as they are on
// the disk while every change stays in memory: each file is read from the
// disk when it is first opened, and from then on reads, writes, truncations
// and deletions act on that copy only. Locks are granted at once and never
// reach the disk.
//
// What it is for: a database left with a hot rollback journal (by a writer
// that was killed) cannot be read through a read-only connection, since
// SQLite must first roll the journal back. Opened through an overlay,
// SQLite does that in memory, and the files on the disk stay as they are.
//
// While the object lives, connections opened with VfsName() use its files;
// one overlay at a time, one thread. Write-ahead-log databases cannot be
// opened through it (it offers no shared memory).
class TMemoryOverlay {
 public:
  TMemoryOverlay();
  ~TMemoryOverlay();
  TMemoryOverlay(const TMemoryOverlay&) = delete;
  TMemoryOverlay& operator=(const TMemoryOverlay&) = delete;

  // The name to give sqlite3_open_v2 as its VFS.
  static const char* VfsName();

  // The files as the overlay holds them, by the name SQLite opened them under.
  std::map<std::string, std::string> files;
  // Names that SQLite deleted in the overlay; the disk still has them.
  std::set<std::string> deleted;
};
