#pragma once

#include <string>

#include "convert/side_file.h"

// What one run needs to know before it starts.
struct TConversionSettings {
  std::string SourcePath;  // the CVSTrac database, "devel.db"
  std::string TargetPath;  // the Trac database, "trac.db"
  // The initial password of every converted account (bytes as given, UTF-8
  // from the window). A secret: never logged, only digested into "passwd".
  std::string InitialPassword;
  // When not empty, every account gets a random initial password of its own
  // instead, and this file receives them, one "user password" line each,
  // for its owner's eyes only. InitialPassword is then not used.
  std::string PasswordPerUserPath;
  // How source bytes that are not valid UTF-8 are read (an iconv name).
  std::string LegacyEncoding = "WINDOWS-1252";
  // The folder that receives the side files; empty for the current directory.
  std::string SideFileFolder;
  // The folder under which the attachment files go: a Trac environment (the
  // target is then its db/trac.db); empty for the side-file folder.
  std::string AttachmentFolder;
  // CVSTrac's wiki markup in the texts it formatted (wiki pages, ticket
  // descriptions, remarks and their changes) is translated into Trac's, so
  // that the texts read in Trac as they did in CVSTrac; when set, those
  // texts are copied unchanged.
  bool KeepMarkup = false;
  // A dry run goes through the whole conversion into a copy of the target
  // held in memory, with the side files kept in memory, and reads the
  // attachments without writing them: nothing on the disk changes.
  bool DryRun = false;
};

// Where the run keeps its side files: in memory for a dry run, else on disk.
TSideFileStore SideFileStoreOf(const TConversionSettings& settings);

// The path of the side file `name` in the settings' side-file folder.
std::string SideFilePath(const TConversionSettings& settings, const std::string& name);

// The root of the attachment tree: AttachmentFolder, else SideFileFolder,
// else the current directory (".").
std::string AttachmentRoot(const TConversionSettings& settings);

// `path` from the root: a relative path is taken from the current
// directory (a leading "./" dropped).
std::string AbsolutePath(const std::string& path);

// The current directory as an absolute path with its trailing separator
// ("./" when the system cannot name it, e.g. after it was removed).
std::string CurrentFolder();

// The default settings of every front end: "devel.db" and "trac.db" in the
// current directory, the side files beside them.
TConversionSettings DefaultSettings();

// Throws EConversionError naming the file when the database at `path` does
// not exist, cannot be looked at or is a folder. Every database a command
// opens is checked so first: SQLite would create a missing file, and a
// mistyped path must not leave an empty database behind or clear the wrong
// target. `role` is "source" or "target".
void RequireExistingDatabase(const std::string& path, const std::string& role);

// Throws EConversionError when the source and the target are the same file
// (same device and inode, whatever the paths): the run would clear what it
// is about to read. Paths that do not exist yet cannot be the same file.
void RequireDistinctDatabases(const TConversionSettings& settings);
