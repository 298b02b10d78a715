#pragma once

// The side files that a run writes beside the target, into the settings'
// side-file folder (the current directory unless another is named). The one
// list of them: the run, its help and the tests take their names from here.

struct TSideFileKind {
  const char* name;
  unsigned mode;        // the file's rights, whatever the umask
  const char* purpose;  // what it holds, for the help
};

inline constexpr TSideFileKind kDeclarationsFile{
    "Trac.ini.custom", 0644,
    "the [ticket-custom] section that declares the custom ticket fields, for trac.ini"};
inline constexpr TSideFileKind kPasswordFile{
    "passwd", 0600, "a digest password file, one line per converted account (owner only)"};
inline constexpr TSideFileKind kCommandsFile{
    "trac-admin.commands", 0644,
    "trac-admin commands for the custom fields, the workflow and the new-ticket defaults"};

inline constexpr TSideFileKind kSideFiles[] = {kDeclarationsFile, kPasswordFile, kCommandsFile};
