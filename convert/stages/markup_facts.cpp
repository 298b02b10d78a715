#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "convert/attachment_names.h"
#include "convert/attachment_parents.h"
#include "convert/conversion_context.h"
#include "convert/markup_texts.h"
#include "convert/numbers.h"
#include "convert/stages/stages.h"

namespace {

// The largest number of `column` in `table`; 0 when there is none (or no
// such table: an older CVSTrac).
std::int64_t Largest(TConversionContext& context, const std::string& table,
                     const std::string& column) {
  if (!context.SourceHasTable(table)) return 0;
  TSourceRows rows =
      context.SourceQueryUncounted("SELECT max(" + column + ") AS n FROM " + table + ";");
  if (rows.AtEnd()) return 0;
  return WholeNumberValue(rows.Text(rows.Column("n"))).value_or(0);
}

// Every attachment under the name the attachment stage gives it: the same
// rows in the same order, named the same way.
void ReadAttachments(TConversionContext& context, TMarkupFacts& facts) {
  if (!context.SourceHasTable("attachment")) return;
  TSourceRows rows = context.SourceQueryUncounted("SELECT atn, tn, fname FROM attachment;");
  const TColumn atn = rows.Column("atn");
  const TColumn tn = rows.Column("tn");
  const TColumn fname = rows.Column("fname");
  TAttachmentNamesInUse names;
  for (; !rows.AtEnd(); rows.NextRow()) {
    const std::optional<TAttachmentParent> parent = AttachmentParentOf(rows.Text(tn));
    if (!parent) continue;
    const std::string filename = names.Claim(*parent, HarmlessFileName(rows.Text(fname)));
    if (const std::optional<std::int64_t> number = WholeNumberValue(rows.Text(atn))) {
      facts.ByNumber[*number] = {parent->type, parent->id, filename};
    }
    facts.ByParent[parent->type + '\n' + parent->id].push_back(filename);
  }
}

}  // namespace

void ReadMarkupFacts(TConversionContext& context) {
  if (!context.Markup().Translates()) return;
  TMarkupFacts facts;
  facts.LargestTicket = Largest(context, "ticket", "tn");
  facts.LargestCheckin = Largest(context, "chng", "cn");
  ReadAttachments(context, facts);
  context.Markup().SetFacts(std::move(facts));
}
