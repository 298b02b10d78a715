// The README's guide into Trac, run as written with real Trac 1.6 on our
// example project, into a new environment and into the database of a Trac
// 0.11; then the result is checked through Trac's API (attachments with
// their bytes, author, time and description; a developer closing, reopening
// and reassigning an "active" ticket; every open ticket offering an owner
// change; descriptions and remarks that end their histories; types,
// components and a field's choices listed by CVSTrac's labels; the
// new-ticket defaults) and over HTTP with tracd on 127.0.0.1 and a digest
// login (every page and ticket renders, every attachment downloads byte for
// byte). The checks are in
// trac_guide_acceptance.py, which prints one line per check.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

struct TGuideTarget {
  const char* name;
  const char* line;  // "1.6": the database initenv made; "0.11": an older one put in its place
};

class TracGuide : public ::testing::TestWithParam<TGuideTarget> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Targets, TracGuide,
                         ::testing::Values(TGuideTarget{"NewEnvironment", "1.6"},
                                           TGuideTarget{"Trac011Database", "0.11"}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(TracGuide, RunsAsWrittenAndTracServesTheResult) {
  SKIP_WITHOUT_REAL_TRAC();
  TTempDir work;
  std::vector<std::string> args = {RealTrac() + "/bin/python3",
                                   std::string(TRACPORT_CLI_TEST_DIR) + "/trac_guide_acceptance.py",
                                   std::string(TRACPORT_SOURCE_DIR) + "/README.md",
                                   TRACPORT_EXE,
                                   std::string(TRACPORT_EXAMPLE_DIR) + "/devel.sql",
                                   work.path(),
                                   GetParam().line};
  if (std::string(GetParam().line) == "0.11") {
    args.push_back(TestFixture("trac-0.11-schema.sql"));
    args.push_back(TestFixture("trac-0.11-rows.sql"));
  }
  TChildSetup setup;
  setup.timeoutSeconds = 600;
  const TProcessResult result = RunProcess(args, "", "", setup);
  std::cout << result.out;

  std::istringstream lines(result.out);
  std::string line;
  bool closed = false;
  while (std::getline(lines, line)) {
    if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    closed = closed || line.find(" passed, ") != std::string::npos;
  }
  EXPECT_TRUE(closed) << "the checks did not run to their end:\n" << result.err;
  EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.err;
}
