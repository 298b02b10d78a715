#include "convert/target_page_cache.h"

#include <string>

#include "db/sqlite_database.h"

namespace {

constexpr int kPageCacheKiB = 32 * 1024;

}  // namespace

void SizeTargetPageCache(TSQLiteDatabase& target) {
  // A negative size counts KiB rather than pages, whatever the page size.
  target.RunStatement("PRAGMA cache_size = -" + std::to_string(kPageCacheKiB) + ";");
}
