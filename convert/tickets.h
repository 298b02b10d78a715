#pragma once

class TConversionContext;

// Source tickets into the target's ticket, version and ticket_custom tables,
// the custom values under the fields of context.customFields; sets
// EarliestTicketTime.
void ConvertTickets(TConversionContext& context);
