#pragma once

#include <cstddef>
#include <string>

// A text file that a stage writes line by line: one of the side files
// (side_files.h).
//
// The lines go to a new file of the running user, created beside the name
// under a name of its own (never following a link, with the final rights from
// the start), and that file is renamed over the name when it is complete. So
// a link, a file of another user or a file that a reader holds open is never
// written through: the name simply comes to mean the new file.
//
// Each line is written whole; a failure later leaves the complete lines
// written so far, and they still take the name's place (as the file would
// have held them had it been written in place). A front end's handler of
// terminating signals does the same through KeepCompleteSideFiles(). No
// temporary file is left behind, except after SIGKILL or a power loss.
//
// Failures throw EInOutError naming the cause ("File access denied", "Disk
// full", "I/O error 21 (Is a directory)"). Not thread-safe; one owner.
//
// Kept in memory instead (TSideFileStore::Memory, for a dry run), the file
// touches no disk at all: neither the name nor a temporary file is ever
// created, so nothing can be left behind, not even by SIGKILL. It is refused
// where a file on the disk would be: a name that is no regular file, a folder
// the user may not write.
enum class TSideFileStore { Disk, Memory };

class TSideFile {
 public:
  // Refuses (EInOutError) a name that exists as anything but a regular file
  // with a single link; see RequireReplaceableSideFile.
  TSideFile(const std::string& path, unsigned mode, TSideFileStore store = TSideFileStore::Disk);
  // Without Close(): keeps the complete lines, as a failure does. Never throws.
  ~TSideFile();
  TSideFile(const TSideFile&) = delete;
  TSideFile& operator=(const TSideFile&) = delete;

  // Writes `text` followed by `lineEnd`.
  void WriteLine(const std::string& text, const std::string& lineEnd);
  // Makes the file durable and puts it in place of the name.
  void Close();
  // The lines written so far, of a file kept in memory.
  const std::string& MemoryContent() const { return memory_; }

 private:
  // Throws for a write that failed after `written` bytes of its line.
  [[noreturn]] void FailWithinLine(int error, std::size_t written);
  // Puts the complete lines in place of the name after a failure.
  void KeepCompleteLines() noexcept;
  // Closes the descriptor and leaves the table of files in the making.
  void Release() noexcept;

  std::string path_;
  bool inMemory_ = false;
  std::string memory_;  // the lines of a file kept in memory
  std::string tempPath_;
  int fd_ = -1;
  int slot_ = -1;             // in the table that KeepCompleteSideFiles reads
  std::size_t complete_ = 0;  // bytes of the complete lines written so far
};

// Puts the complete lines of every side file still open in place of its name
// and leaves no temporary file, as a failure of each would. For a handler of
// terminating signals that ends the program next: async-signal-safe, and the
// files are left unusable.
void KeepCompleteSideFiles() noexcept;

// Throws EInOutError when `path` exists as anything but a regular file with a
// single link: a symbolic link (dangling or not), a folder, a named pipe, a
// device or a socket, or a file that another name shares (a hard link). Such a
// name was not left by an earlier run; it may redirect what the run writes, or
// keep the old content alive under another name. A name that does not exist
// is fine. Run at the start of a conversion, before anything changes.
void RequireReplaceableSideFile(const std::string& path);

// The cause of a failed file operation in the platform's words: "File access
// denied" (with the system's text when it is not the file's rights: "File
// access denied (Read-only file system)"), "Disk full", or "I/O error N (text
// of the system)".
std::string InOutCause(int error);
