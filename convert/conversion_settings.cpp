#include "convert/conversion_settings.h"

#include <unistd.h>

#include <climits>
#include <vector>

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

std::string DisplayMessage(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}
