#include "db/failure_cause.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

// The last failed system call that SQLite logged on this thread:
// "os_unix.c:LINE: (ERRNO) CALL(PATH) - TEXT".
struct TLoggedCall {
  int code = 0;  // SQLite's result code of the log entry
  int error = 0;
  std::string path;
};

thread_local TLoggedCall lastLogged;

void NoteLoggedCall(void*, int code, const char* message) {
  if (message == nullptr) return;
  const std::string_view text(message);
  if (text.rfind("os_", 0) != 0) return;
  const std::size_t open = text.find(": (");
  const std::size_t call = text.find(") ", open == std::string_view::npos ? 0 : open);
  const std::size_t pathStart = text.find('(', call == std::string_view::npos ? 0 : call);
  const std::size_t pathEnd = text.rfind(") - ");
  if (open == std::string_view::npos || call == std::string_view::npos ||
      pathStart == std::string_view::npos || pathEnd == std::string_view::npos ||
      pathEnd <= pathStart) {
    return;
  }
  lastLogged.code = code;
  lastLogged.error = std::atoi(std::string(text.substr(open + 3, call - open - 3)).c_str());
  lastLogged.path = std::string(text.substr(pathStart + 1, pathEnd - pathStart - 1));
}

bool IsFileFailure(int primary) {
  switch (primary) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a database file cannot be written: its file system is mounted
// read-only, or the file or its folder (where the journal goes) may not be
// written. Sets `file` to the one at fault.
int ReadOnlyCause(std::string& file) {
  struct statvfs system {};
  if (statvfs(file.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY) != 0) return EROFS;
  if (access(file.c_str(), W_OK) != 0) return errno;
  const std::string folder = FolderOf(file);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    file = folder;
    return errno;
  }
  return 0;
}

// A write that a file-size limit refuses is reported as an I/O error, one it
// cuts short as a full disk, both without the system's error.
std::string FullCause() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return std::string(std::strerror(EFBIG)) + ": the file-size limit (ulimit -f) is " +
           std::to_string(limit.rlim_cur) + " bytes";
  }
  return "";
}

// SQLite names files by their full path; the message may show the path as
// the user gave it.
bool SameFile(const std::string& file, const std::string& shownPath) {
  if (shownPath.empty()) return false;
  std::error_code ignored;
  return std::filesystem::weakly_canonical(file, ignored) ==
         std::filesystem::weakly_canonical(shownPath, ignored);
}

}  // namespace

void ConfigureSQLite() {
  static const bool configured = [] {
    // Both are refused, harmlessly, once the library has started.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_LOG, NoteLoggedCall, nullptr);
    return true;
  }();
  (void)configured;
}

std::string FileAndCause(sqlite3* db, const TSQLiteCodes& codes, const std::string& shownPath) {
  const TLoggedCall logged = lastLogged;
  lastLogged = {};
  if (!IsFileFailure(codes.primary)) return "";
  const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
  // A connection that failed to open may know no file name yet.
  std::string file = name != nullptr && name[0] != '\0' ? name : shownPath;
  int error = codes.systemError;
  // The log's entry belongs to this failure when it has its code.
  if ((logged.code & 0xff) == codes.primary && !logged.path.empty()) {
    file = logged.path;
    if (error == 0) error = logged.error;
  }
  if (file.empty() && error == 0) return "";  // a database in memory

  std::string cause;
  if (error != 0) {
    cause = std::strerror(error);
    // A file SQLite would have made beside the database (the shared memory
    // of a write-ahead log, a journal) is missing because it cannot be.
    if (error == ENOENT && !file.empty()) {
      const std::string folder = FolderOf(file);
      if (access(folder.c_str(), F_OK) == 0 && access(folder.c_str(), W_OK | X_OK) != 0) {
        cause += std::string("; its folder cannot be written: ") + std::strerror(errno);
      }
    }
  } else if (codes.primary == SQLITE_READONLY) {
    if (const int readOnly = ReadOnlyCause(file); readOnly != 0) cause = std::strerror(readOnly);
  } else if (codes.primary == SQLITE_FULL || codes.extended == SQLITE_IOERR_WRITE) {
    // SQLite does not keep the system's error of a failed write.
    cause = FullCause();
  }
  std::string text = cause.empty() ? "" : " (" + cause + ")";
  if (!file.empty() && !SameFile(file, shownPath)) {
    std::error_code ignored;
    text += std::filesystem::is_directory(file, ignored) ? ", folder \"" : ", file \"";
    text += file + "\"";
  }
  return text;
}
