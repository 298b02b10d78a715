#pragma once

#include <cstdint>
#include <string>

class TSQLiteDatabase;

// The target's page cache for a run. SQLite's default of 2 MB holds a small
// part of the indexes a large ticket history goes into, and a batch that
// outgrows the cache writes its pages out (and syncs the journal) before it
// commits. The target ends up about as large as the source, so the cache is
// sized from the source's file: half of it, between the default and 1 GB.
// SQLite takes the memory only as pages are used, so a small target never
// fills a large cache, and the run's memory stays below the source's size.
std::int64_t TargetPageCacheKiB(std::uintmax_t sourceBytes);

// Sets the target's page cache for the source file at `sourcePath`; a size
// that cannot be read leaves SQLite's default.
void SizeTargetPageCache(TSQLiteDatabase& target, const std::string& sourcePath);
