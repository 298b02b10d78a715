#include "convert/side_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/conversion_error.h"

namespace {

// The cause of a failed file operation in the platform's usual words.
std::string CauseText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
    case ENOSPC:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(error);
  }
}

[[noreturn]] void Fail(int error, const std::string& path) {
  throw EInOutError(CauseText(error) + ": " + path);
}

}  // namespace

TSideFile::TSideFile(const std::string& path, unsigned mode) : path_(path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd_ < 0) Fail(errno, path_);

  // open() applies `mode` to a new file only, and through the umask; an
  // existing file keeps its rights. Force them on regular files; a device
  // or pipe (such as /dev/null) is shared with the rest of the system and
  // keeps its own.
  struct stat status {};
  if (fstat(fd_, &status) != 0) {
    const int error = errno;
    close(fd_);
    fd_ = -1;
    Fail(error, path_);
  }
  if (S_ISREG(status.st_mode) && (status.st_mode & 07777) != mode &&
      fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    const int error = errno;
    close(fd_);
    fd_ = -1;
    Fail(error, path_);
  }
}

TSideFile::~TSideFile() {
  if (fd_ >= 0) close(fd_);
}

void TSideFile::WriteLine(const std::string& text, const std::string& lineEnd) {
  const std::string line = text + lineEnd;
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // write() makes no progress on a regular file only when something is wrong.
    if (n <= 0) FailWithinLine(n < 0 ? errno : EIO, written);
    written += static_cast<std::size_t>(n);
  }
  complete_ += line.size();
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
  const int fd = fd_;
  fd_ = -1;
  // On Linux the descriptor is released even when close() fails, so it is
  // never retried. EINTR only says a signal arrived meanwhile, not that data
  // was lost.
  if (close(fd) != 0 && errno != EINTR) Fail(errno, path_);
}
