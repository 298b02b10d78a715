#pragma once

#include <string>

#include "convert/converted_tickets.h"
#include "convert/custom_fields.h"
#include "convert/enum_names.h"
#include "convert/run_summary.h"
#include "convert/status_list.h"
#include "convert/target_schema.h"
#include "convert/version_rows.h"

class TConversionContext;

// The stages of a conversion run, one file each, in the order in which
// ConvertAll (convert/run_conversion.cpp) calls them. A stage takes the
// run's context (connections, commit batch, log, settings, facts fixed at
// the start) and what earlier stages hand it, and returns what later stages
// need; nothing else passes between stages. It writes the target through
// the context's units and notes in `notes` what it changed beyond a plain
// copy, for the dry run's report. A failure is an exception that stops the
// run (ESQLiteException, EConversionError, EInOutError).

// Logs the line of each missing table; when the clearing step or a stage
// needs one of them, or one of the columns that a stage reads or writes is
// missing in the source or the target, stops before anything changes and
// names them all.
void CheckTables(TConversionContext& context);

// Stops before anything changes when a source value that becomes or names
// a name in Trac (an account, a ticket type, status, component, version,
// milestone, custom field or choice) holds a zero byte, naming each table,
// row and value.
void RefuseNamesWithZeroBytes(TConversionContext& context);

// The target's database version (and so its unit of time), whether its wiki
// table still has "ipnr" and whether it has a session table; logs one line.
TTargetSchema ReadTargetSchema(TConversionContext& context);

// Counts what the source holds that the run carries into no table of Trac
// (check-ins that are not milestones, reports, cross references, colours),
// logs it and notes it for the closing report.
void CountLeftBehind(TConversionContext& context, TRunSummary& notes);

// What translating CVSTrac's wiki markup needs to know of the project: the
// largest ticket and check-in numbers, and the attachments under the names
// the attachment stage gives them. Reads nothing when texts are kept as
// they are.
void ReadMarkupFacts(TConversionContext& context);

// Empties the target tables that the run fills, each in a unit of its own.
void ClearTarget(TConversionContext& context);

// The fixed permissions of the user "anonymous": viewing only.
void GrantAnonymousPermissions(TConversionContext& context);

// The fixed priority and severity rows of the target's enum table.
void WriteFixedEnums(TConversionContext& context);

// The labels of the custom ticket fields, from the source "config" table;
// a field whose column has choices of its own in "enums" becomes a select
// field offering them and every other value a ticket holds.
TCustomFields ReadCustomFieldLabels(TConversionContext& context, TRunSummary& notes);

// "Trac.ini.custom": the [ticket-custom] section that declares them.
void WriteCustomFieldDeclarations(TConversionContext& context, const TCustomFields& fields);

// Source "user" rows into the target's session attributes and permissions,
// and the digest password file "passwd".
void ConvertUsers(TConversionContext& context);

// Source ticket types, statuses and subsystems into enum and component, a
// type or subsystem named by its label where that can serve; returns
// CVSTrac's statuses with their descriptions and the names given.
TEnumNames ConvertEnums(TConversionContext& context);

// Release and milestone check-ins of the source "chng" table into milestones.
void ConvertMilestones(TConversionContext& context, TRunSummary& notes);

// Source tickets into the target's ticket, version and ticket_custom tables,
// the custom values under the names of `fields`, types and components by
// the names of `enums`.
TConvertedTickets ConvertTickets(TConversionContext& context, const TCustomFields& fields,
                                 const TEnumNames& enums, TRunSummary& notes);

// "trac-admin.commands": the trac-admin console commands that make a Trac
// environment fit the converted project, one per line, as `trac-admin ENV <
// trac-admin.commands` reads them: the custom field declarations, a
// workflow in which every status can be set from every other (as in
// CVSTrac), and new-ticket defaults that name values the project holds
// (by the counts of `tickets`, which the ticket stage gathers as it writes
// them; without it they are counted in the target's tickets). Every value is
// one argument that the console reads back exactly; a name that trac.ini
// cannot hold as it is is left out and logged.
void WriteTracAdminCommands(TConversionContext& context, const TCustomFields& fields,
                            const TStatusList& statuses, TRunSummary& notes,
                            const TTicketTallies* tickets = nullptr);

// Source "tktchng" rows into the target's ticket_change table, under the
// field names of the ticket rows and with versions spelt as their rows.
void ConvertTicketChanges(TConversionContext& context, const TCustomFields& fields,
                          const TEnumNames& enums, const TVersionRows& versionRows,
                          TRunSummary& notes);

// Dates the target's existing wiki pages at `EarliestTicketTime` (unless it
// is empty) and copies the source revisions after them.
// Revisions left out (those without an author) are noted.
void ConvertWiki(TConversionContext& context, const std::string& EarliestTicketTime,
                 TRunSummary& notes);

// Source attachments into the target's attachment table, each with its file
// (the exact bytes) in the layout of the target's Trac below the attachment
// root; file names made harmless and distinct per ticket or page. A source
// without an attachment table (an older CVSTrac) is logged and skipped; a dry
// run reads every file and writes none.
void ConvertAttachments(TConversionContext& context, TRunSummary& notes);
