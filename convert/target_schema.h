#pragma once

#include <cstdint>
#include <optional>

// What the run learnt of the target's schema after checking its tables; a
// fact fixed at the start of the run.
struct TTargetSchema {
  std::optional<std::int64_t> databaseVersion;  // unset when unknown
  bool wikiHasIpnr = true;
  bool attachmentHasIpnr = true;
  bool hasSessionTable = false;

  // Trac 0.12 (database version 25) and later store times in microseconds.
  bool TimesInMicroseconds() const { return databaseVersion && *databaseVersion >= 25; }
  std::int64_t TimeScale() const { return TimesInMicroseconds() ? 1000000 : 1; }
  // Trac 1.0 (database version 28) and later keep attachment files under
  // hashed names in files/attachments; before, under quoted names in
  // attachments/, which the upgrade moves.
  bool HashedAttachments() const { return databaseVersion && *databaseVersion >= 28; }
};
