#include "convert/conversion_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "convert/conversion_error.h"

std::string ExecutableFolder() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "./";
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(length));
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

TConversionSettings DefaultSettings() {
  TConversionSettings settings;
  const std::string folder = ExecutableFolder();
  settings.SourcePath = folder + "devel.db";
  settings.TargetPath = folder + "trac.db";
  return settings;
}

void RequireDistinctDatabases(const TConversionSettings& settings) {
  struct stat source {
  }, target{};
  if (stat(settings.SourcePath.c_str(), &source) != 0) return;
  if (stat(settings.TargetPath.c_str(), &target) != 0) return;
  if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
    throw EConversionError("Source \"" + settings.SourcePath + "\" and target \"" +
                           settings.TargetPath + "\" are the same file; nothing was opened");
  }
}

TSideFileStore SideFileStoreOf(const TConversionSettings& settings) {
  return settings.DryRun ? TSideFileStore::Memory : TSideFileStore::Disk;
}

std::string SideFilePath(const TConversionSettings& settings, const std::string& name) {
  if (settings.SideFileFolder.empty()) return name;
  const bool separated = settings.SideFileFolder.back() == '/';
  return settings.SideFileFolder + (separated ? "" : "/") + name;
}

std::string AttachmentRoot(const TConversionSettings& settings) {
  if (!settings.AttachmentFolder.empty()) return settings.AttachmentFolder;
  return settings.SideFileFolder.empty() ? "." : settings.SideFileFolder;
}
