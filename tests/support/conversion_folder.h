#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using TRows = std::vector<std::vector<std::string>>;

// One temporary folder for a whole conversion by the program: devel.db,
// trac.db and a password file, with the side files written beside them (it
// is the run's current folder). The caller fills both databases.
class TConversionFolder {
 public:
  explicit TConversionFolder(const std::string& password);

  // Runs `tracport convert` on the folder's databases with its password file
  // and `options`.
  TProcessResult Run(const std::vector<std::string>& options = {}) const;

  std::string source() const { return dir_.File("devel.db"); }
  std::string target() const { return dir_.File("trac.db"); }
  std::string path() const { return dir_.path(); }
  std::string SideFile(const std::string& name) const { return dir_.File(name); }
  TRows Target(const std::string& sql) const { return QueryRows(target(), sql); }
  std::string TargetValue(const std::string& sql) const { return Target(sql).at(0).at(0); }
  std::string SourceValue(const std::string& sql) const {
    return QueryRows(source(), sql).at(0).at(0);
  }

 private:
  TTempDir dir_;
};

// The first value of every row.
std::set<std::string> FirstColumn(const TRows& rows);
