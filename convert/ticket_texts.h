#pragma once

#include <string>

// The texts of a ticket that Trac shows as wiki text: its description, its
// remarks and the old and new values of their changes. Every one of them
// reaches Trac through TicketWikiText, and only these do.
//
// `text`: as CVSTrac stores it, decoded to UTF-8.
std::string TicketWikiText(const std::string& text);

// The value of the parent ticket field: "#N" (Trac's link to ticket N) for
// CVSTrac's ticket number N; empty where CVSTrac holds no parent (an empty
// text or 0); any other text as it is.
std::string ParentTicketValue(const std::string& derivedfrom);
