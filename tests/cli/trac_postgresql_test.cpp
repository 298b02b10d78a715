// The README's move of a converted environment to PostgreSQL, run with real
// Trac 1.6 on our example project against a PostgreSQL server that the
// helper starts itself on 127.0.0.1 and stops again; then every ticket,
// change, wiki page and attachment must come from PostgreSQL through Trac's
// API. The steps and checks are in trac_postgresql_acceptance.py, which
// prints one line per check, or one "SKIP reason" line when PostgreSQL or
// psycopg2 is not installed.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

TEST(TracPostgresql, ConvertedExampleIsServedFromPostgresql) {
  SKIP_WITHOUT_REAL_TRAC();
  TTempDir work;
  TChildSetup setup;
  setup.timeoutSeconds = 600;
  const TProcessResult result =
      RunProcess({RealTrac() + "/bin/python3",
                  std::string(TRACPORT_CLI_TEST_DIR) + "/trac_postgresql_acceptance.py",
                  std::string(TRACPORT_SOURCE_DIR) + "/README.md", TRACPORT_EXE,
                  std::string(TRACPORT_EXAMPLE_DIR) + "/devel.sql", work.path()},
                 "", "", setup);
  if (result.out.rfind("SKIP ", 0) == 0) GTEST_SKIP() << result.out.substr(5);
  std::cout << result.out;

  std::istringstream lines(result.out);
  std::string line;
  bool closed = false;
  while (std::getline(lines, line)) {
    if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    closed = closed || line.find(" passed, ") != std::string::npos;
  }
  EXPECT_TRUE(closed) << "the checks did not run to their end:\n" << result.err;
  EXPECT_EQ(result.exitCode, 0) << result.err;
}
