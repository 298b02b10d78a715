#pragma once

#include <cstddef>
#include <string>

// A text file in the current directory that a stage writes line by line
// ("passwd", "Trac.ini.custom"). Opening creates or empties it; each line is
// written whole at once, so a failure later leaves the complete lines written
// so far. Failures throw EInOutError naming the cause ("File access denied",
// "Disk full", "I/O error N"). Closed by Close() or, at the latest, by the
// destructor, which never throws.
class TSideFile {
 public:
  // `mode` applies to a new file and is also forced on an existing one, so a
  // file of secrets never keeps wider rights from an earlier life.
  TSideFile(const std::string& path, unsigned mode);
  ~TSideFile();
  TSideFile(const TSideFile&) = delete;
  TSideFile& operator=(const TSideFile&) = delete;

  // Writes `text` followed by `lineEnd`.
  void WriteLine(const std::string& text, const std::string& lineEnd);
  void Close();

 private:
  // Throws for a write that failed after `written` bytes of its line.
  [[noreturn]] void FailWithinLine(int error, std::size_t written);

  std::string path_;
  int fd_ = -1;
  std::size_t complete_ = 0;  // bytes of the complete lines written so far
};
