#pragma once

class TConversionContext;

// Source "tktchng" rows into the target's ticket_change table.
void ConvertTicketChanges(TConversionContext& context);
