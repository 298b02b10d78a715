#pragma once

class TConversionContext;

// Source tickets into the target's ticket, version and ticket_custom tables;
// sets EarliestTicketTime and the custom field slots' columns.
void ConvertTickets(TConversionContext& context);
