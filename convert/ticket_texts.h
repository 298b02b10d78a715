#pragma once

#include <string>
#include <string_view>

#include "convert/markup_texts.h"

// The texts of a ticket that Trac shows as wiki text: its description, its
// remarks and the old and new values of their changes. Every one of them
// reaches Trac through TicketWikiText, and only these do: in Trac's markup,
// or as they are when the run keeps CVSTrac's.
//
// `text`: as CVSTrac stores it, decoded to UTF-8; `ticket`: its number;
// `place`: what it is, for the report ("description").
std::string TicketWikiText(TMarkupTexts& markup, std::string text, const std::string& ticket,
                           std::string_view place);

// The value of the parent ticket field: "#N" (Trac's link to ticket N) for
// CVSTrac's ticket number N; empty where CVSTrac holds no parent (an empty
// text or 0); any other text as it is.
std::string ParentTicketValue(const std::string& derivedfrom);
