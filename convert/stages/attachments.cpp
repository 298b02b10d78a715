/*
 * Copies each attachment of the source into the target: its content becomes a file in the
 * attachment tree and its details a row of the attachment table. ConvertAttachments walks the rows
 * of kSourceQuery, works out each one's parent ticket or page and a file name not yet used under
 * that parent, and writes the file through WriteContent before inserting the row. In a dry run the
 * tree discards what it is given, while rows still go through RunUnit. The tree is synced once,
 * after the last row.
 */
#include <cstdint>
#include <optional>
#include <string>

#include "convert/attachment_names.h"
#include "convert/attachment_parents.h"
#include "convert/attachment_tree.h"
#include "convert/conversion_context.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"

namespace {

const char* const kInsertAttachmentWithIpnr =
    "INSERT INTO attachment (type, id, filename, size, time, description, author, ipnr) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, NULL);";
// Trac 1.4 and later have no ipnr column.
const char* const kInsertAttachment =
    "INSERT INTO attachment (type, id, filename, size, time, description, author) "
    "VALUES (?, ?, ?, ?, ?, ?, ?);";

// The content is left out of the rows: its bytes are read through a blob
// reader, a piece at a time, and only its storage class comes with the row
// (SQLite tells it without loading the value). A number stored as the
// content comes as its text.
const char* const kSourceQuery =
    "SELECT _rowid_ AS content_row, tn, date, user, fname, description, "
    "typeof(content) AS content_type, "
    "CASE WHEN typeof(content) IN ('integer', 'real') THEN CAST(content AS TEXT) END "
    "AS content_number FROM attachment;";

using TParent = TAttachmentParent;

// Names the parent in the log line and in the rename notes.
std::string Describe(const TParent& parent) {
  return parent.type == "ticket" ? "ticket " + parent.id : "wiki page " + parent.id;
}

struct TAttachmentColumns {
  TColumn row, tn, date, user, fname, description, contentType, contentNumber;
};

TAttachmentColumns AttachmentColumns(TSourceRows& source) {
  return {source.Column("content_row"),  source.Column("tn"),
          source.Column("date"),         source.Column("user"),
          source.Column("fname"),        source.Column("description"),
          source.Column("content_type"), source.Column("content_number")};
}

// Writes the content of the current row as the file at `place`; returns
// its size in bytes.
std::size_t WriteContent(TConversionContext& context, TSourceRows& source,
                         const TAttachmentColumns& columns, TAttachmentTree& tree,
                         const TAttachmentPlace& place) {
  const std::string type = source.Text(columns.contentType);
  if (type == "blob" || type == "text") {
    // content_row is the row's _rowid_, which locates the stored bytes so the blob is streamed
    // rather than loaded whole.
    const std::int64_t row = NumericPosition(source.Text(columns.row), kSourceQuery);
    const std::unique_ptr<TSQLiteBlob> blob = context.SourceBlob("attachment", "content", row);
    return tree.Write(
        place, [&](char* buffer, std::size_t capacity) { return blob->Read(buffer, capacity); });
  }
  // A NULL content is an empty file; a number is the text of it.
  std::string_view rest = source.Text(columns.contentNumber);
  // Each call copies at most `capacity` bytes and drops them from `rest`, returning 0 once it is
  // spent. For example, content_number "3.5" with a capacity of 4096 gives 3 and then 0.
  return tree.Write(place, [&](char* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, rest.size());
    rest.copy(buffer, n);
    rest.remove_prefix(n);
    return n;
  });
}

// Where the files went, for the log.
std::string TreeFolder(const TConversionContext& context, bool hashed) {
  std::string path = AttachmentRoot(context.Settings());
  for (const std::string& folder : AttachmentTreeTop(hashed)) path += "/" + folder;
  return path;
}

}  // namespace

void ConvertAttachments(TConversionContext& context, TRunSummary& notes) {
  // Returning here writes no files and leaves no tree to sync.
  if (!context.SourceHasTable("attachment")) {
    context.Log().Append(
        "Attachments: none, the source has no attachment table (an older CVSTrac)");
    return;
  }
  TSourceRows source = context.SourceQuery(kSourceQuery);

  const TTargetSchema& schema = context.TargetSchema();
  const bool hashed = schema.HashedAttachments();
  // The two statements differ only in the ipnr column, which depends on the target's schema.
  const char* statement = schema.attachmentHasIpnr ? kInsertAttachmentWithIpnr : kInsertAttachment;
  const bool dryRun = context.Settings().DryRun;
  TAttachmentTree tree(AttachmentRoot(context.Settings()),
                       dryRun ? TAttachmentTree::TMode::Discard : TAttachmentTree::TMode::Write);
  TAttachmentNamesInUse names;
  int files = 0;
  const TAttachmentColumns columns = AttachmentColumns(source);
  const long long total = source.RowCount();
  // `row` counts from 1 for the progress line only; the rows themselves advance through NextRow.
  for (long long row = 1; !source.AtEnd(); ++row, source.NextRow()) {
    context.Log().Progress("Attachments", row, total);
    const std::string& fname = source.Text(columns.fname);
    const std::optional<TParent> parent = AttachmentParentOf(source.Text(columns.tn));
    // A row whose tn names no parent writes neither a file nor a row, but it still counts in
    // `total`.
    if (!parent) {
      const std::string line = "attachment '" + fname + "' belongs to no ticket or page";
      context.Log().AppendRow(line + ": left out");
      notes.leftOut.push_back(line);
      continue;
    }
    const std::string harmless = HarmlessFileName(fname);
    // Claim is given the harmless name, so a change made by Claim shows as filename differing from
    // harmless. Any change at all from fname is logged as a rename.
    const std::string filename = names.Claim(*parent, harmless);
    if (filename != fname) {
      const std::string rename = Describe(*parent) + ": " + fname + " -> " + filename;
      context.Log().AppendRow("attachment renamed, " + rename);
      notes.renamedAttachments.push_back(rename);
      if (filename != harmless) ++notes.numberedAttachments;
    }
    // The date becomes the target's time in the schema's own time scale.
    const std::int64_t time =
        NumericPosition(source.Text(columns.date), statement, schema.TimeScale());

    // The file first: a row is stored only once its file is complete.
    const TAttachmentPlace place = AttachmentPlace(hashed, parent->type, parent->id, filename);
    // If writing the file throws, RunUnit is never reached, so no row is left naming a missing or
    // partial file.
    const std::size_t size = WriteContent(context, source, columns, tree, place);
    ++files;
    context.RunUnit(
        statement,
        {TBoundValue::Borrowed(parent->type), TBoundValue::Borrowed(parent->id),
         TBoundValue::Borrowed(filename), TBoundValue::Integer(static_cast<std::int64_t>(size)),
         TBoundValue::Integer(time), TBoundValue::Borrowed(source.Text(columns.description)),
         TBoundValue::Borrowed(source.Text(columns.user))});
  }
  // Runs after every file is written and before the summary reports them.
  tree.Sync();
  std::string line =
      "Attachments: " + std::to_string(total) + " read, " + std::to_string(files) + " written";
  // `files` leaves out rows without a parent, so it can be smaller than `total`.
  if (files > 0) {
    const std::string folder = TreeFolder(context, hashed);
    line += ", their files under " + folder;
    notes.filesWritten.push_back(Counted(files, "attachment file", "attachment files") + " under " +
                                 AbsolutePath(folder));
  }
  context.Log().Append(line);
}
