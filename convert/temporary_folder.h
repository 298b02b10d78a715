#pragma once

#include <string>

// A new folder of the caller's own (rights 0700) under the system's folder
// for temporary files ($TMPDIR, else /tmp), removed with everything in it
// when the object goes, also when a run stops on a failure. Creating it
// throws EInOutError naming the cause; removing never throws.
class TTemporaryFolder {
 public:
  explicit TTemporaryFolder(const std::string& prefix);
  ~TTemporaryFolder();
  TTemporaryFolder(const TTemporaryFolder&) = delete;
  TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
