#pragma once

#include <string>

#include "convert/status_list.h"
#include "convert/version_rows.h"

// What the ticket stage hands on to the stages after it.
struct TConvertedTickets {
  // The smallest origtime of the tickets, compared as text ("10" before
  // "9"); empty without tickets. The wiki stage dates the target's own pages
  // with it.
  std::string EarliestTicketTime;
  TVersionRows versionRows;
  TStatusList statuses;  // every status a ticket holds, without descriptions
};
