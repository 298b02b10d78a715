#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// A copy of the built executable in a fresh folder, so that its default
// databases (devel.db and trac.db beside it) are files the test owns. Runs
// with that folder as the current directory, where the side files go too.
class TTracportCopy {
 public:
  TTracportCopy() {
    std::filesystem::copy_file(TRACPORT_EXE, exe());
    std::filesystem::permissions(exe(), std::filesystem::perms::owner_all);
  }

  std::string exe() const { return dir.File("tracport"); }
  std::string File(const std::string& name) const { return dir.File(name); }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }

  TProcessResult Run(std::vector<std::string> args, const std::string& input = "",
                     const TChildSetup& setup = {}) const {
    args.insert(args.begin(), exe());
    return RunProcess(args, input, dir.path(), setup);
  }

  TTempDir dir;
};
