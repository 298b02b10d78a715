/*
 * Implements the conversion test folder. The constructor writes the password file into the
 * folder's temporary directory. Run calls tracport convert on the folder's two databases with that
 * file, and runs it with the folder as the working directory so that its side files are written
 * there.
 */
#include "tests/support/conversion_folder.h"

TConversionFolder::TConversionFolder(const std::string& password) {
  // The password is written with a trailing line feed.
  WriteFile(dir_.File("password.txt"), password + "\n");
}

TProcessResult TConversionFolder::Run(const std::vector<std::string>& options) const {
  std::vector<std::string> args{"convert",
                                "--source",
                                source(),
                                "--target",
                                target(),
                                "--password-file",
                                dir_.File("password.txt")};
  args.insert(args.end(), options.begin(), options.end());
  // No standard input is given; the password comes only from the file.
  return RunTracport(args, "", dir_.path());
}

std::set<std::string> FirstColumn(const TRows& rows) {
  std::set<std::string> values;
  for (const auto& row : rows) values.insert(row.at(0));
  return values;
}
