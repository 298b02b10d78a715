/*
 * Maps a source's "tn" to the ticket or wiki page an attachment belongs to, and hands out file
 * names per parent, numbering a repeated name until it is unused.
 */
#include "convert/attachment_parents.h"

#include <cstdint>

#include "convert/attachment_names.h"
#include "convert/numbers.h"
#include "convert/text_utils.h"

std::optional<TAttachmentParent> AttachmentParentOf(const std::string& tn) {
  if (const std::optional<std::int64_t> ticket = WholeNumberValue(tn)) {
    return TAttachmentParent{"ticket", std::to_string(*ticket)};
  }
  if (!HasCharAboveSpace(tn)) return std::nullopt;
  return TAttachmentParent{"wiki", tn};
}

std::string TAttachmentNamesInUse::Claim(const TAttachmentParent& parent, const std::string& name) {
  std::unordered_set<std::string>& used = names_[parent.type + '\0' + parent.id];
  std::string claimed = name;
  // Tries "name (2)", "name (3)" and so on against the same set, so a name someone already claimed
  // literally is skipped too.
  for (int number = 2; used.count(claimed) != 0; ++number) {
    claimed = NumberedFileName(name, number);
  }
  used.insert(claimed);
  return claimed;
}
