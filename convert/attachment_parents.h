#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

// The ticket or wiki page an attachment belongs to, and the file names the
// conversion gives a parent's attachments: read the same way by the
// attachment stage, which writes them, and by the markup translation, which
// links and shows them.

struct TAttachmentParent {
  std::string type;  // "ticket" or "wiki"
  std::string id;    // as Trac writes it: the ticket number in digits, the page name
};

// A whole number is a ticket; any other text names a wiki page. Empty when
// the source's "tn" names no parent at all.
std::optional<TAttachmentParent> AttachmentParentOf(const std::string& tn);

// The file names given so far, per parent: a name is used once per parent.
class TAttachmentNamesInUse {
 public:
  // `name`, or its first numbered form that the parent has not used yet.
  std::string Claim(const TAttachmentParent& parent, const std::string& name);

 private:
  std::unordered_map<std::string, std::unordered_set<std::string>> names_;
};
