#include "convert/wiki.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/text_utils.h"
#include "db/ascii_case.h"

namespace {

const char* const kInsertRevisionWithIpnr =
    "INSERT INTO wiki (name, version, time, author, ipnr, text, comment, readonly) "
    "VALUES (?, ?, ?, ?, ?, ?, NULL, ?);";
// Trac 1.4 and later have no ipnr column.
const char* const kInsertRevision =
    "INSERT INTO wiki (name, version, time, author, text, comment, readonly) "
    "VALUES (?, ?, ?, ?, ?, NULL, ?);";

std::string NotAnInteger(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

// An optional minus sign and decimal digits, nothing else, in 64 bits.
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The last version known for one page name, letter case aside. A target
// version that is no whole number is remembered, so that numbering a page
// after it fails instead of guessing.
struct TPageVersion {
  std::optional<std::int64_t> highest;  // unset: the page is new, it starts at 1
  std::optional<std::string> unreadable;

  void Take(const std::string& versionText) {
    // A NULL version reads as empty text and counts as version 0.
    const std::optional<std::int64_t> version =
        versionText.empty() ? std::optional<std::int64_t>(0) : WholeNumber(versionText);
    if (!version) {
      if (!unreadable) unreadable = versionText;
    } else if (!highest || *version > *highest) {
      highest = version;
    }
  }

  std::int64_t Next(const std::string& pageName) {
    if (unreadable) throw EConversionError(NotAnInteger(*unreadable));
    const std::int64_t last = highest.value_or(0);
    if (last == std::numeric_limits<std::int64_t>::max()) {
      throw EConversionError("The version after " + std::to_string(last) + " of wiki page '" +
                             pageName + "' is outside the 64-bit integer range");
    }
    highest = last + 1;
    return *highest;
  }
};

// Page names folded to lower case, to the last version of that page.
using TWikiVersions = std::unordered_map<std::string, TPageVersion>;

// Dates the pages the target came with at the earliest converted ticket.
// Without tickets there is no such time, and the pages keep theirs.
void StampExistingPages(TConversionContext& context) {
  if (context.EarliestTicketTime.empty()) return;
  RunInOwnTransaction(context.Target(), "UPDATE wiki SET time = ?;",
                      {TBoundValue::Number(context.EarliestTicketTime,
                                           context.targetSchema.TimeScale())});
}

TWikiVersions ReadTargetVersions(TSQLiteDatabase& target) {
  TWikiVersions versions;
  TSQLiteTable pages = target.RunQuery("SELECT name,version FROM wiki;");
  for (int row = 0; row < pages.RowCount(); ++row, pages.NextRow()) {
    const std::string name = pages.ColumnText(pages.ColumnIndex("name"));
    const std::string version = pages.ColumnText(pages.ColumnIndex("version"));
    versions[AsciiLower(name)].Take(version);
  }
  return versions;
}

// A CVSTrac time is minus the Unix time; the sign is dropped once.
std::string RevisionTime(const std::string& invtime) {
  std::string time = Trim(invtime);
  if (!time.empty() && time[0] == '-') time.erase(0, 1);
  return time;
}

struct TRevision {
  std::string name, time, who, ipaddr, text, locked;
};

TRevision ReadRevision(const TConversionContext& context, const TSQLiteTable& source) {
  TRevision revision;
  revision.name = context.SourceText(source, source.ColumnIndex("name"));
  revision.time = RevisionTime(context.SourceText(source, source.ColumnIndex("invtime")));
  revision.who = context.SourceText(source, source.ColumnIndex("who"));
  revision.ipaddr = context.SourceText(source, source.ColumnIndex("ipaddr"));
  revision.text = context.SourceText(source, source.ColumnIndex("text"));
  revision.locked = context.SourceText(source, source.ColumnIndex("locked"));
  return revision;
}

void WriteRevision(TConversionContext& context, const TRevision& revision, std::int64_t version) {
  const TBoundValue name = TBoundValue::Text(revision.name);
  const TBoundValue number = TBoundValue::Integer(version);
  const TBoundValue time = TBoundValue::Number(revision.time, context.targetSchema.TimeScale());
  const TBoundValue author = TBoundValue::Text(revision.who);
  const TBoundValue text = TBoundValue::Text(revision.text);
  const TBoundValue readonly = TBoundValue::Number(revision.locked);
  if (context.targetSchema.wikiHasIpnr) {
    RunInOwnTransaction(context.Target(), kInsertRevisionWithIpnr,
                        {name, number, time, author, TBoundValue::Text(revision.ipaddr), text,
                         readonly});
  } else {
    RunInOwnTransaction(context.Target(), kInsertRevision,
                        {name, number, time, author, text, readonly});
  }
}

}  // namespace

void ConvertWiki(TConversionContext& context) {
  StampExistingPages(context);
  TSQLiteTable source = context.Source().RunQuery("SELECT * FROM wiki;");
  context.log.Append("wiki " + std::to_string(source.RowCount()));

  TWikiVersions versions = ReadTargetVersions(context.Target());
  for (int row = 0; row < source.RowCount(); ++row, source.NextRow()) {
    const TRevision revision = ReadRevision(context, source);
    // A revision without an author is left out and uses up no version.
    if (!HasCharAboveSpace(revision.who)) continue;
    const std::int64_t version = versions[AsciiLower(revision.name)].Next(revision.name);
    WriteRevision(context, revision, version);
  }
}
