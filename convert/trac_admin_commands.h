#pragma once

#include <string>
#include <vector>

class TConversionContext;

inline constexpr char kCommandsFile[] = "trac-admin.commands";

// The trac-admin console commands that make a Trac environment fit the
// converted project, one per line, as `trac-admin ENV < trac-admin.commands`
// reads them: the custom field declarations, a workflow in which every status
// can be set from every other (as in CVSTrac), and new-ticket defaults that
// name values the project holds. Every value is one argument that the
// console reads back exactly (TracAdminArgument); a name that trac.ini
// cannot hold as it is is left out and logged. Needs the custom field slots and the statuses; reads
// the target's enumerations, components and tickets for the defaults.
std::vector<std::string> TracAdminCommands(TConversionContext& context);

// Writes them into "trac-admin.commands" in the side-file folder.
void WriteTracAdminCommands(TConversionContext& context);
