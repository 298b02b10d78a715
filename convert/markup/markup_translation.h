#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markup/markup_loss.h"

// Translation of CVSTrac's wiki markup (wiki pages, ticket descriptions and
// remarks all use it) into Trac's, so that a text renders in Trac as it
// rendered in CVSTrac: the same visible text, fonts, links and blocks.
// CVSTrac's formatter is followed in one pass over the text; whatever
// CVSTrac showed plainly is escaped so that Trac shows it plainly too.
// Pure and thread-safe: no database, no I/O; time linear in the text.

// An attachment a {link: attach_get/N/...} may name.
struct TMarkupAttachment {
  std::string Realm;   // "ticket" or "wiki"
  std::string Parent;  // the ticket number or the page name
  std::string FileName;
};

// What CVSTrac's rules need to know beyond the text itself.
struct TMarkupContext {
  // CVSTrac links #N for 0 < N <= the largest ticket number, [N] for
  // 0 < N <= the largest check-in number; other numbers stay text.
  std::int64_t LargestTicket = 0;
  std::int64_t LargestCheckin = 0;
  // File names attached to the page or ticket the text belongs to: an
  // {image: X} shows the first one starting with X.
  std::vector<std::string> Attachments;
  // Attachments by number, for {link: attach_get/N/name}. Not owned; may be
  // null.
  const std::map<std::int64_t, TMarkupAttachment>* AttachmentsByNumber = nullptr;
  // The types of the project's own markups (its table "markup"), which Trac
  // cannot express; they are written as they stand and counted.
  std::vector<std::string> CustomMarkups;
};

struct TMarkupTranslation {
  std::string Text;                 // Trac wiki text, valid UTF-8
  std::vector<TMarkupLoss> Losses;  // in the order of the text
};

// Translates one CVSTrac text. Line ends may be CR LF, CR or LF; bytes that
// are not UTF-8 come out as U+FFFD.
TMarkupTranslation TranslateMarkup(std::string_view cvstracText, const TMarkupContext& context);
