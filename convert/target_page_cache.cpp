#include "convert/target_page_cache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "db/sqlite_database.h"

namespace {

constexpr std::int64_t kDefaultKiB = 2000;  // SQLite's own default
constexpr std::int64_t kLargestKiB = 1024 * 1024;

}  // namespace

std::int64_t TargetPageCacheKiB(std::uintmax_t sourceBytes) {
  const auto half = static_cast<std::int64_t>(
      std::min<std::uintmax_t>(sourceBytes / 2 / 1024, static_cast<std::uintmax_t>(kLargestKiB)));
  return std::clamp(half, kDefaultKiB, kLargestKiB);
}

void SizeTargetPageCache(TSQLiteDatabase& target, const std::string& sourcePath) {
  std::error_code error;
  const std::uintmax_t sourceBytes = std::filesystem::file_size(sourcePath, error);
  if (error) return;
  // A negative size counts KiB rather than pages, whatever the page size.
  target.RunStatement("PRAGMA cache_size = -" + std::to_string(TargetPageCacheKiB(sourceBytes)) +
                      ";");
}
