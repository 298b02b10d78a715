#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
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
const char* const kStampPages = "UPDATE wiki SET time = ?;";

// The last version known for one page name, letter case aside. A target
// version that is no whole number is remembered, so that numbering a page
// after it fails instead of guessing.
struct TPageVersion {
  std::optional<std::int64_t> highest;  // unset: the page is new, it starts at 1
  std::optional<std::string> unreadable;

  void Take(const std::string& versionText) {
    // A NULL version reads as empty text and counts as version 0.
    const std::optional<std::int64_t> version =
        versionText.empty() ? std::optional<std::int64_t>(0) : WholeNumberValue(versionText);
    if (!version) {
      if (!unreadable) unreadable = versionText;
    } else if (!highest || *version > *highest) {
      highest = version;
    }
  }

  std::int64_t Next(const std::string& pageName) {
    if (unreadable) throw EDataError::NotAnInteger(*unreadable);
    const std::int64_t last = highest.value_or(0);
    const std::optional<std::int64_t> next = CheckedSum(last, 1);
    if (!next) {
      throw EDataError("The version after " + std::to_string(last) + " of wiki page '" + pageName +
                       "' is outside the 64-bit integer range");
    }
    highest = next;
    return *next;
  }
};

// Page names folded to lower case, to the last version of that page.
using TWikiVersions = std::unordered_map<std::string, TPageVersion>;

// Dates the pages the target came with at the earliest converted ticket.
// Without tickets there is no such time, and the pages keep theirs.
void StampExistingPages(TConversionContext& context, const std::string& EarliestTicketTime) {
  if (EarliestTicketTime.empty()) return;
  const std::int64_t time =
      NumericPosition(EarliestTicketTime, kStampPages, context.TargetSchema().TimeScale());
  context.RunUnit(kStampPages, {TBoundValue::Integer(time)});
}

TWikiVersions ReadTargetVersions(TSQLiteDatabase& target) {
  TWikiVersions versions;
  TTargetRows pages(target.RunQuery("SELECT name,version FROM wiki;"));
  const TColumn name = pages.Column("name");
  const TColumn version = pages.Column("version");
  for (; !pages.AtEnd(); pages.NextRow()) {
    versions[AsciiLower(pages.Text(name))].Take(pages.Text(version));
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
  std::string name, time, who, ipaddr, locked;
};

// The columns of the source wiki query. Each is looked up as it is first
// needed, so a missing one stops the run exactly there. The text is read
// apart from the row: it may be the largest value of the run.
struct TRevisionColumns {
  TColumn name, invtime, who, ipaddr, locked;
};

TRevisionColumns RevisionColumns(TSourceRows& source, TSourceTextsApart& texts) {
  TRevisionColumns columns{source.Column("name"),
                           source.Column("invtime"),
                           source.Column("who"),
                           source.Column("ipaddr"),
                           {}};
  texts.NameColumns(source);
  columns.locked = source.Column("locked");
  return columns;
}

// The revision of the current row, without its text.
TRevision ReadRevision(TSourceRows& source, const TRevisionColumns& columns) {
  TRevision revision;
  revision.name = source.Text(columns.name);
  revision.time = RevisionTime(source.Text(columns.invtime));
  revision.who = source.Text(columns.who);
  revision.ipaddr = source.Text(columns.ipaddr);
  revision.locked = source.Text(columns.locked);
  return revision;
}

// `text` is given up to its translation, which the unit copies.
void WriteRevision(TConversionContext& context, const TRevision& revision, std::string text,
                   std::int64_t version) {
  const TBoundValue name = TBoundValue::Text(revision.name);
  const TBoundValue number = TBoundValue::Integer(version);
  const TTargetSchema& schema = context.TargetSchema();
  const char* statement = schema.wikiHasIpnr ? kInsertRevisionWithIpnr : kInsertRevision;
  const TBoundValue time =
      TBoundValue::Integer(NumericPosition(revision.time, statement, schema.TimeScale()));
  const TBoundValue author = TBoundValue::Text(revision.who);
  TBoundValue storedText = TBoundValue::Text(context.Markup().Text(
      std::move(text), "wiki", revision.name, "version " + std::to_string(version)));
  const TBoundValue readonly = TBoundValue::Integer(NumericPosition(revision.locked, statement));
  if (schema.wikiHasIpnr) {
    context.RunUnit(kInsertRevisionWithIpnr,
                    {name, number, time, author, TBoundValue::Text(revision.ipaddr),
                     std::move(storedText), readonly});
  } else {
    context.RunUnit(kInsertRevision, {name, number, time, author, std::move(storedText), readonly});
  }
}

}  // namespace

void ConvertWiki(TConversionContext& context, const std::string& EarliestTicketTime,
                 TRunSummary& notes) {
  StampExistingPages(context, EarliestTicketTime);
  TSourceTextsApart texts = context.SourceTextsApart("wiki", {"text"});
  TSourceRows source = context.SourceQuery(texts.Query());

  TWikiVersions versions = ReadTargetVersions(context.Target());
  const TRevisionColumns columns = RevisionColumns(source, texts);
  const long long total = source.RowCount();
  long long written = 0;
  for (long long row = 1; !source.AtEnd(); ++row, source.NextRow()) {
    context.Log().Progress("Wiki revisions", row, total);
    const TRevision revision = ReadRevision(source, columns);
    // A revision without an author is left out and uses up no version.
    if (!HasCharAboveSpace(revision.who)) continue;
    const std::int64_t version = versions[AsciiLower(revision.name)].Next(revision.name);
    WriteRevision(context, revision, texts.Take(source, 0), version);
    ++written;
  }
  if (written < total) {
    notes.leftOut.push_back(Counted(total - written, "wiki revision", "wiki revisions") +
                            " without an author");
  }
  context.Log().Append("Wiki pages: " + Counted(total, "revision", "revisions") + " read, " +
                       std::to_string(written) + " written, " + std::to_string(total - written) +
                       " left out");
}
