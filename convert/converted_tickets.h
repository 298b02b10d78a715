#pragma once

#include <string>
#include <unordered_map>

#include "convert/status_list.h"
#include "convert/version_rows.h"

// How many of the written tickets hold each value of the fields that new
// tickets take a default for, counted by the value as the rows hold it.
struct TTicketTallies {
  using TCounts = std::unordered_map<std::string, long long>;
  TCounts type, priority, severity, component;
};

// What the ticket stage hands on to the stages after it.
struct TConvertedTickets {
  // The smallest origtime of the tickets, compared as text ("10" before
  // "9"); empty without tickets. The wiki stage dates the target's own pages
  // with it.
  std::string EarliestTicketTime;
  TVersionRows versionRows;
  TStatusList statuses;  // every status a ticket holds, without descriptions
  TTicketTallies tallies;
};
