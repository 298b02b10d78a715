#include "convert/side_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "convert/conversion_error.h"

namespace {

[[noreturn]] void Fail(int error, const std::string& path) {
  throw EInOutError(InOutCause(error) + ": " + path);
}

// What a name that is not a regular file is, for the refusal.
const char* KindOfFile(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// ---------------------------------------------------------------------------
// Side files in the making, for KeepCompleteSideFiles(), which a front end's
// handler of terminating signals calls: it puts their complete lines in
// place of their names, as a failure would, so that no temporary file stays
// behind. Everything it reads is set before `fd` becomes valid, and it uses
// only async-signal-safe calls.

struct TPendingFile {
  std::atomic<int> fd{-1};
  std::atomic<off_t> complete{0};
  char tempPath[PATH_MAX] = {};
  char path[PATH_MAX] = {};
};

std::array<TPendingFile, 4> pendingFiles;

// Returns the slot, or -1 when the paths are too long or no slot is free
// (the file is then written without this safety net).
int RegisterPending(int fd, const std::string& tempPath, const std::string& path) {
  if (tempPath.size() >= PATH_MAX || path.size() >= PATH_MAX) return -1;
  for (std::size_t slot = 0; slot < pendingFiles.size(); ++slot) {
    TPendingFile& file = pendingFiles[slot];
    if (file.fd.load() >= 0) continue;
    std::memcpy(file.tempPath, tempPath.c_str(), tempPath.size() + 1);
    std::memcpy(file.path, path.c_str(), path.size() + 1);
    file.complete.store(0);
    file.fd.store(fd);
    return static_cast<int>(slot);
  }
  return -1;
}

void ReleasePending(int slot) {
  if (slot < 0) return;
  pendingFiles[static_cast<std::size_t>(slot)].fd.store(-1);
}

// ---------------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new file of the running user beside `path`, with exactly `mode`,
// under a hidden name that nothing else uses: `tempPath` receives the name.
int CreateTemporaryBeside(const std::string& path, unsigned mode, std::string& tempPath) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = FolderOf(path) + "." + BaseNameOf(path) + ".";
    for (int i = 0; i < 8; ++i) tempPath += kLetters[letter(random)];
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
    if (fd >= 0) {
      // open() applied the umask; the file is new and ours, so set the exact
      // rights before any line is in it.
      if (fchmod(fd, static_cast<mode_t>(mode)) == 0) return fd;
      const int error = errno;
      close(fd);
      unlink(tempPath.c_str());
      Fail(error, path);
    }
    if (errno != EEXIST && errno != EINTR) Fail(errno, path);
  }
  Fail(EEXIST, path);
}

}  // namespace

void KeepCompleteSideFiles() noexcept {
  for (TPendingFile& file : pendingFiles) {
    const int fd = file.fd.exchange(-1);
    if (fd < 0) continue;
    if (ftruncate(fd, file.complete.load()) != 0 || rename(file.tempPath, file.path) != 0) {
      unlink(file.tempPath);
    }
  }
}

std::string InOutCause(int error) {
  switch (error) {
    case EACCES:
      return "File access denied";
    // Denied for a reason other than the file's rights: named, so the
    // operator knows where to look.
    case EPERM:
    case EROFS:
      return std::string("File access denied (") + std::strerror(error) + ")";
    case ENOSPC:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

void RequireReplaceableSideFile(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return;
    Fail(errno, path);
  }
  if (!S_ISREG(status.st_mode)) {
    throw EInOutError("Side file \"" + path + "\" exists as " + KindOfFile(status.st_mode) +
                      ", not as a regular file: remove it or run elsewhere");
  }
  if (status.st_nlink > 1) {
    throw EInOutError("Side file \"" + path + "\" has " + std::to_string(status.st_nlink) +
                      " hard links, so another name shares its content: remove it or run "
                      "elsewhere");
  }
}

TSideFile::TSideFile(const std::string& path, unsigned mode, TSideFileStore store)
    : path_(path), inMemory_(store == TSideFileStore::Memory) {
  RequireReplaceableSideFile(path_);
  if (inMemory_) {
    // Kept in memory for a run that only tells what it would do: it still
    // fails where the file could not be created beside its name.
    const std::string folder = FolderOf(path_);
    if (access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) Fail(errno, path_);
    return;
  }
  fd_ = CreateTemporaryBeside(path_, mode, tempPath_);
  slot_ = RegisterPending(fd_, tempPath_, path_);
}

TSideFile::~TSideFile() { KeepCompleteLines(); }

void TSideFile::WriteLine(const std::string& text, const std::string& lineEnd) {
  const std::string line = text + lineEnd;
  if (inMemory_) {
    memory_ += line;
    return;
  }
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // write() makes no progress on a regular file only when something is wrong.
    if (n <= 0) FailWithinLine(n < 0 ? errno : EIO, written);
    written += static_cast<std::size_t>(n);
  }
  complete_ += line.size();
  if (slot_ >= 0) {
    pendingFiles[static_cast<std::size_t>(slot_)].complete.store(static_cast<off_t>(complete_));
  }
}

void TSideFile::FailWithinLine(int error, std::size_t written) {
  // A full disk may take the first part of a line and refuse the rest: cut
  // that part off again, so the file ends with the last complete line.
  // The write's own failure is the one to report, whatever the cut gives.
  if (written > 0) {
    const int ignored = ftruncate(fd_, static_cast<off_t>(complete_));
    (void)ignored;
  }
  Fail(error, path_);
}

void TSideFile::Close() {
  if (fd_ < 0) return;
  // The new content must be on the disk before the name points at it, or a
  // crash could leave the name holding an empty file.
  if (fsync(fd_) != 0 && errno != EINVAL) {
    const int error = errno;
    KeepCompleteLines();
    Fail(error, path_);
  }
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    unlink(tempPath_.c_str());
    Release();
    Fail(error, path_);
  }
  const int fd = fd_;
  fd_ = -1;
  ReleasePending(slot_);
  slot_ = -1;
  // On Linux the descriptor is released even when close() fails, so it is
  // never retried. EINTR only says a signal arrived meanwhile, not that data
  // was lost.
  if (close(fd) != 0 && errno != EINTR) Fail(errno, path_);
}

void TSideFile::Release() noexcept {
  close(fd_);
  fd_ = -1;
  ReleasePending(slot_);
  slot_ = -1;
}

void TSideFile::KeepCompleteLines() noexcept {
  if (fd_ < 0) return;
  if (ftruncate(fd_, static_cast<off_t>(complete_)) != 0 ||
      rename(tempPath_.c_str(), path_.c_str()) != 0) {
    unlink(tempPath_.c_str());
  }
  Release();
}
