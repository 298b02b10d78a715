#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/markup/markup_context.h"
#include "convert/markup/markup_loss.h"

// Translation of CVSTrac's wiki markup (wiki pages, ticket descriptions and
// remarks all use it) into Trac's, so that a text renders in Trac as it
// rendered in CVSTrac: the same visible text, fonts, links and blocks.
// CVSTrac's formatter is followed in one pass over the text; whatever
// CVSTrac showed plainly is escaped so that Trac shows it plainly too.
// Pure and thread-safe: no database, no I/O; time linear in the text.

struct TMarkupTranslation {
  std::string Text;                 // Trac wiki text, valid UTF-8
  std::vector<TMarkupLoss> Losses;  // in the order of the text
};

// Translates one CVSTrac text. Line ends may be CR LF, CR or LF; bytes that
// are not UTF-8 come out as U+FFFD.
TMarkupTranslation TranslateMarkup(std::string_view cvstracText, const TMarkupContext& context);
