/*
 * Builds and checks the run's paths before any database opens. It finds the current folder and
 * absolute paths through getcwd, puts the default source and target beside them, and places the
 * side files and attachments as the settings say. Both checks only call stat, so nothing is
 * created or opened. The distinct check compares device and inode, so two spellings of one file
 * still match.
 */
#include "convert/conversion_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "convert/conversion_error.h"

std::string CurrentFolder() {
  std::vector<char> buffer(PATH_MAX);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles until the path
  // fits; any other failure yields "./".
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "./";
    buffer.resize(buffer.size() * 2);
  }
  std::string folder(buffer.data());
  // The trailing separator lets callers append a file name directly; the root "/" already ends in
  // one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  if (path == ".") {
    std::string folder = CurrentFolder();
    // "." is the folder itself, so its separator is dropped, except for the root, which stays "/".
    if (folder.size() > 1) folder.pop_back();
    return folder;
  }
  // Only one leading "./" is dropped: "./a/b" gives the folder plus "a/b", while "../a" is
  // appended as it is.
  return CurrentFolder() + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

TConversionSettings DefaultSettings() {
  TConversionSettings settings;
  const std::string folder = CurrentFolder();
  settings.SourcePath = folder + "devel.db";
  settings.TargetPath = folder + "trac.db";
  return settings;
}

void RequireExistingDatabase(const std::string& path, const std::string& role) {
  const std::string what = role + " database \"" + path + "\"";
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // errno is saved before strerror and the message building can change it.
    const int error = errno;
    if (error == ENOENT) throw EConversionError(what + " does not exist; nothing was opened");
    throw EConversionError(what + " cannot be reached (" + std::strerror(error) +
                           "); nothing was opened");
  }
  if (S_ISDIR(status.st_mode)) {
    throw EConversionError(what + " is a folder, not a database; nothing was opened");
  }
}

void RequireDistinctDatabases(const TConversionSettings& settings) {
  struct stat source {
  }, target{};
  // A path that stat cannot reach names no file yet, so it cannot match the other and no error is
  // raised.
  if (stat(settings.SourcePath.c_str(), &source) != 0) return;
  if (stat(settings.TargetPath.c_str(), &target) != 0) return;
  if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
    throw EConversionError("source \"" + settings.SourcePath + "\" and target \"" +
                           settings.TargetPath + "\" are the same file; nothing was opened");
  }
}

TSideFileStore SideFileStoreOf(const TConversionSettings& settings) {
  return settings.DryRun ? TSideFileStore::Memory : TSideFileStore::Disk;
}

std::string SideFilePath(const TConversionSettings& settings, const std::string& name) {
  if (settings.SideFileFolder.empty()) return name;
  // A folder ending in "/" gets no second one: "out/" and "out" both give "out/passwd".
  const bool separated = settings.SideFileFolder.back() == '/';
  return settings.SideFileFolder + (separated ? "" : "/") + name;
}

std::string AttachmentRoot(const TConversionSettings& settings) {
  if (!settings.AttachmentFolder.empty()) return settings.AttachmentFolder;
  return settings.SideFileFolder.empty() ? "." : settings.SideFileFolder;
}
