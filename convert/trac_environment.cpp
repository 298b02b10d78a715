/*
 * Checks, in order, that a folder is a Trac environment with a SQLite database. The folder must
 * exist, its VERSION file must be a regular file whose first line is kVersionLine, and db/trac.db
 * must be a regular file. The first step that fails gives the refusal sentence.
 */
#include "convert/trac_environment.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// The first line of VERSION in every Trac environment since 0.9.
const char* const kVersionLine = "Trac Environment Version 1";

std::string Joined(const std::string& folder, const std::string& name) {
  // Adds a slash only when needed, so "env" and "env/" both give "env/VERSION"; an empty folder
  // gives the bare name.
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Empty when `path` is a regular file, else why not.
std::string FileProblem(const std::string& path) {
  struct stat status {};
  // errno is read right after stat fails, before another call can change it.
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  return "";
}

}  // namespace

std::string EnvironmentDatabase(const std::string& env) { return Joined(env, "db/trac.db"); }

std::string TracEnvironmentProblem(const std::string& env) {
  const std::string named = "\"" + env + "\" is no Trac environment";
  const std::string made = " (make one with: trac-admin ENV initenv)";
  struct stat status {};
  if (stat(env.c_str(), &status) != 0) {
    return named + ": " + std::strerror(errno) + made;
  }
  if (!S_ISDIR(status.st_mode)) return named + ": not a folder" + made;

  const std::string version = Joined(env, "VERSION");
  if (const std::string problem = FileProblem(version); !problem.empty()) {
    return named + ": its VERSION file: " + problem + made;
  }
  std::ifstream file(version);
  std::string line;
  std::getline(file, line);
  // Trailing carriage returns, spaces and tabs are dropped, so a VERSION written with CRLF line
  // ends still matches.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.pop_back();
  }
  if (line != kVersionLine) {
    return named + ": its VERSION file does not say \"" + kVersionLine + "\"" + made;
  }

  const std::string database = EnvironmentDatabase(env);
  if (const std::string problem = FileProblem(database); !problem.empty()) {
    return named + " with a SQLite database: db/trac.db: " + problem +
           " (tracport writes SQLite databases only)";
  }
  return "";
}
