#pragma once

#include <string>

// A Trac environment as the target of a run: the folder that
// `trac-admin ENV initenv` makes. Trac knows it by its VERSION file; its
// SQLite database is db/trac.db, and attachment files go below the folder.

// The environment's database file.
std::string EnvironmentDatabase(const std::string& env);

// Why `env` is no Trac environment with a SQLite database, as a sentence
// for the refusal; empty when it is one. Looks, changes nothing.
std::string TracEnvironmentProblem(const std::string& env);
