#pragma once

class TSQLiteDatabase;

// The target's page cache for a run: 32 MB, whatever the project's size.
// A batch's pages must fit (a batch that outgrows the cache writes its pages
// out and syncs the journal before it commits): a batch of a fifth of a
// second dirties about 8 MB at 80,000 tickets, so this leaves room for a
// machine several times faster. A larger cache was measured slower, not
// faster: every page it keeps costs a first touch of fresh memory and an
// allocation, while the indexes' pages that drop out of it are read back
// from the system's file cache cheaply (at 320,000 tickets a cache of half
// the source took 18 to 22 s and 450 MB, this one 14 s and 170 MB).
void SizeTargetPageCache(TSQLiteDatabase& target);
