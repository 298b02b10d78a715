#pragma once

// The side files that a run writes beside the target, into the settings'
// side-file folder (the current directory unless another is named). The one
// list of them: the run, its help and the tests take their names from here.

struct TSideFileKind {
  const char* name;
  unsigned mode;        // the file's rights, whatever the umask
  const char* purpose;  // what it holds, for the help
};

inline constexpr TSideFileKind kDeclarationsFile{"Trac.ini.custom", 0644,
                                                 "the [ticket-custom] section for trac.ini"};
inline constexpr TSideFileKind kPasswordFile{"passwd", 0600,
                                             "digest passwords of the accounts (owner only)"};
inline constexpr TSideFileKind kCommandsFile{"trac-admin.commands", 0644,
                                             "trac-admin commands: fields, workflow, defaults"};

inline constexpr TSideFileKind kSideFiles[] = {kDeclarationsFile, kPasswordFile, kCommandsFile};
