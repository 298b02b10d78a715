/*
 * Writes attachment files below a root folder, or in discard mode only reads their bytes.
 * FolderOf() makes and enters each folder from its parent's descriptor and keeps the last one
 * open; Write() streams into a hidden file there and renames it over the final name. A file-scope
 * record of that hidden file lets RemoveUnfinishedAttachment() delete it on failure or from a
 * signal handler.
 */
#include "convert/attachment_tree.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "convert/conversion_error.h"
#include "convert/side_file.h"

namespace {

// The piece of a file that is in memory at a time.
constexpr std::size_t kBufferBytes = 256 * 1024;

[[noreturn]] void Fail(int error, const std::string& path) {
  throw EInOutError(InOutCause(error) + ": " + path);
}

// The file being written, for RemoveUnfinishedAttachment(): its folder's
// descriptor and its temporary name, set before the descriptor is published.
std::atomic<int> unfinishedFolder{-1};
// Filled before unfinishedFolder is stored, so whoever sees a folder of 0 or more also finds a
// complete name.
char unfinishedName[NAME_MAX + 1];

// A hidden name of fixed length beside the final one, which may already be
// as long as a name can be.
std::string TemporaryName() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::random_device random;
  // The range stops one short of the last index so the array's terminating NUL is never picked: 62
  // letters, giving a 22-byte name.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  std::string name = ".tracport-";
  for (int i = 0; i < 12; ++i) name += kLetters[letter(random)];
  return name;
}

// Writes all of `size` bytes of `data`.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes would loop for ever, so it fails as EIO.
    if (n <= 0) Fail(n < 0 ? errno : EIO, path);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void RemoveUnfinishedAttachment() noexcept {
  // Exchanging with -1 makes the unlink happen at most once, whichever of the catch block and a
  // signal handler gets here first.
  const int folder = unfinishedFolder.exchange(-1);
  if (folder >= 0) unlinkat(folder, unfinishedName, 0);
}

void RequireAttachmentFolders(const std::string& root, const std::vector<std::string>& folders) {
  std::string path = root.empty() ? "." : root;
  for (const std::string& folder : folders) {
    path += "/" + folder;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      // A missing folder ends the check: nothing below it exists, and FolderOf() makes it later.
      if (errno == ENOENT) return;
      Fail(errno, path);
    }
    if (!S_ISDIR(status.st_mode)) {
      throw EInOutError("Attachment folder \"" + path + "\" exists as " +
                        (S_ISLNK(status.st_mode) ? "a symbolic link" : "something else") +
                        ", not as a folder: remove it or convert elsewhere");
    }
  }
}

TAttachmentTree::TAttachmentTree(std::string root, TMode mode)
    : root_(root.empty() ? "." : std::move(root)), mode_(mode) {}

TAttachmentTree::~TAttachmentTree() {
  CloseFolder();
  if (rootFd_ >= 0) close(rootFd_);
}

void TAttachmentTree::CloseFolder() noexcept {
  // With no folders the root itself is the cached folder, and it must stay open.
  if (folderFd_ >= 0 && folderFd_ != rootFd_) close(folderFd_);
  folderFd_ = -1;
  folders_.clear();
}

std::string TAttachmentTree::PathOf(const TAttachmentPlace& place) const {
  std::string path = root_;
  for (const std::string& folder : place.folders) path += "/" + folder;
  return path + "/" + place.file;
}

int TAttachmentTree::FolderOf(const TAttachmentPlace& place) {
  if (folderFd_ >= 0 && folders_ == place.folders) return folderFd_;
  CloseFolder();
  if (rootFd_ < 0) {
    rootFd_ = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0) Fail(errno, root_);
  }
  int fd = rootFd_;
  std::string path = root_;
  for (const std::string& folder : place.folders) {
    path += "/" + folder;
    // An existing entry is accepted here; the openat() below refuses it if it is not a folder.
    if (mkdirat(fd, folder.c_str(), 0755) != 0 && errno != EEXIST) {
      const int error = errno;
      if (fd != rootFd_) close(fd);
      Fail(error, path);
    }
    // O_NOFOLLOW refuses a link as the last part, and each folder is
    // entered from the one before it: no link is followed on the way.
    const int next = openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    if (fd != rootFd_) close(fd);
    if (next < 0) {
      if (error == ELOOP || error == ENOTDIR) {
        throw EInOutError("Attachment folder \"" + path +
                          "\" is a symbolic link or not a folder: remove it or convert elsewhere");
      }
      Fail(error, path);
    }
    fd = next;
  }
  folderFd_ = fd;
  folders_ = place.folders;
  return fd;
}

std::size_t TAttachmentTree::Write(const TAttachmentPlace& place, const TByteReader& read) {
  std::vector<char> buffer(kBufferBytes);
  std::size_t total = 0;
  if (mode_ == TMode::Discard) {
    while (const std::size_t n = read(buffer.data(), buffer.size())) total += n;
    return total;
  }

  const int folder = FolderOf(place);
  const std::string path = PathOf(place);
  std::string temporary;
  int fd = -1;
  // EEXIST means another file took the random name and EINTR an interrupted open; both draw a new
  // name, up to 100 times.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName();
    fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0644);
    if (fd < 0 && errno != EEXIST && errno != EINTR) Fail(errno, path);
  }
  if (fd < 0) Fail(EEXIST, path);
  std::memcpy(unfinishedName, temporary.c_str(), temporary.size() + 1);
  unfinishedFolder.store(folder);

  try {
    while (const std::size_t n = read(buffer.data(), buffer.size())) {
      WriteAll(fd, buffer.data(), n, path);
      total += n;
    }
    // On Linux the descriptor is released even when close() fails.
    const int closed = close(fd);
    fd = -1;
    // EINTR is not a failure here: the descriptor is gone either way.
    if (closed != 0 && errno != EINTR) Fail(errno, path);
    if (renameat(folder, temporary.c_str(), folder, place.file.c_str()) != 0) Fail(errno, path);
  } catch (...) {
    if (fd >= 0) close(fd);
    RemoveUnfinishedAttachment();
    throw;
  }
  // After the rename the temporary name no longer exists, so the handler must not try to remove
  // it.
  unfinishedFolder.store(-1);
  return total;
}

void TAttachmentTree::Sync() {
  if (mode_ == TMode::Discard || rootFd_ < 0) return;
  // syncfs() flushes the whole file system holding the root, so one call covers every file
  // written.
  if (syncfs(rootFd_) != 0) Fail(errno, root_);
}
