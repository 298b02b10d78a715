#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "convert/attachment_names.h"

// Gives the next at most `capacity` bytes into `buffer` and returns how many;
// 0 at the end.
using TByteReader = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// The attachment files of a run, written below one root folder (a Trac
// environment, or the side-file folder from which the administrator copies
// them into one).
//
// Every folder below the root is made where missing and entered without
// following a link, so a link planted anywhere in the tree fails the run
// instead of leading the files elsewhere. Each file is written as a new file
// of its own beside its name (never following a link) and renamed over the
// name when complete: a file that was there is replaced, never written
// through. Bytes pass through a buffer of fixed size, so a file of any size
// takes little memory. A failure leaves no half-written file behind; a front
// end's handler of terminating signals calls RemoveUnfinishedAttachment().
// Sync() makes every file durable at once (one call, not one per file).
//
// A tree made to discard reads every file's bytes the same way and writes
// nothing: a dry run still meets every value that cannot be read.
//
// Failures throw EInOutError naming the cause and the path. One thread.
class TAttachmentTree {
 public:
  enum class TMode { Write, Discard };
  TAttachmentTree(std::string root, TMode mode);
  ~TAttachmentTree();
  TAttachmentTree(const TAttachmentTree&) = delete;
  TAttachmentTree& operator=(const TAttachmentTree&) = delete;

  // Writes the bytes that `read` gives as the file at `place`; returns how
  // many there were.
  std::size_t Write(const TAttachmentPlace& place, const TByteReader& read);
  void Sync();

  // The path of `place` for messages and the log: root, folders and file.
  std::string PathOf(const TAttachmentPlace& place) const;

 private:
  // The descriptor of the folder of `place`, made and opened on the way.
  int FolderOf(const TAttachmentPlace& place);
  void CloseFolder() noexcept;

  std::string root_;
  TMode mode_;
  int rootFd_ = -1;
  // The folder of the last file: attachments of one parent follow each
  // other, so it is mostly the next one's too.
  std::vector<std::string> folders_;
  int folderFd_ = -1;
};

// Removes the file being written, if any, as a failure would. For a handler
// of terminating signals that ends the program next: async-signal-safe.
void RemoveUnfinishedAttachment() noexcept;

// Throws EInOutError when a folder that the tree passes through (given from
// the root, e.g. {"files", "attachments"}) exists as anything but a folder: a
// link, even to a folder, is refused. Run before the target changes.
void RequireAttachmentFolders(const std::string& root, const std::vector<std::string>& folders);
