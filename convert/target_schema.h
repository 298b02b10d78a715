#pragma once

class TConversionContext;

// Learns the target's database version (and so its unit of time), whether
// its wiki table still has "ipnr" and whether it has a session table, and
// logs one line about it. Runs once, right after the table checks.
void ReadTargetSchema(TConversionContext& context);
