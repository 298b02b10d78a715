/*
 * Makes a new folder from a mkdtemp pattern under the system's temporary folder, and deletes it
 * with everything inside in the destructor, ignoring any failure there.
 */
#include "convert/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "convert/conversion_error.h"

TTemporaryFolder::TTemporaryFolder(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / (prefix + ".XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern then holds the created folder's path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw EInOutError("Cannot create a temporary folder in " + base.string() + ": " +
                      std::strerror(errno));
  }
  path_ = pattern;
}

TTemporaryFolder::~TTemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
