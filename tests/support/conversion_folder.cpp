#include "tests/support/conversion_folder.h"

TConversionFolder::TConversionFolder(const std::string& password) {
  WriteFile(dir_.File("password.txt"), password + "\n");
}

TProcessResult TConversionFolder::Run() const {
  return RunTracport({"convert", "--source", source(), "--target", target(), "--password-file",
                      dir_.File("password.txt")},
                     "", dir_.path());
}

std::set<std::string> FirstColumn(const TRows& rows) {
  std::set<std::string> values;
  for (const auto& row : rows) values.insert(row.at(0));
  return values;
}
