#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/side_files.h"
#include "tests/support/conversion_folder.h"
#include "tests/support/test_support.h"

// What the console shows of a run: one line per step by default, every row
// with -v, the last line alone with -q, the whole log in a --log file; the
// closing report ends every completed run.

namespace {

// Our own project with a change of no field and a wiki revision without an
// author, so that the report has something left out to say.
class TLogProject {
 public:
  TLogProject() : folder("secret") {
    BuildFixture(folder.source(), "cvstrac-project.sql");
    BuildTracFixture(folder.target(), "1.6");
    ExecSql(folder.source(),
            "INSERT INTO tktchng VALUES (1, 'ann', 1200000000, '', '', '2');"
            "INSERT INTO wiki (name, invtime, locked, who, ipaddr, text) "
            "VALUES ('Lost', -1200000000, 0, '', '', 'by nobody');");
  }
  TConversionFolder folder;
};

// Whether every line of `part` appears in `whole`, in the same order.
bool InOrder(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const std::string& line : part) {
    at = std::find(at, whole.end(), line);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

}  // namespace

TEST(ConvertLog, DefaultShowsStepsVerboseAddsRowsQuietTheLastLine) {
  TLogProject project;
  const TProcessResult steps = project.folder.Run();
  const TProcessResult rows = project.folder.Run({"--verbose"});
  const TProcessResult quiet = project.folder.Run({"-q"});
  for (const TProcessResult* run : {&steps, &rows, &quiet}) {
    ASSERT_EQ(run->exitCode, 0) << run->err;
    EXPECT_EQ(run->err, "");
  }

  const std::vector<std::string> stepLines = Lines(steps.out);
  const std::vector<std::string> rowLines = Lines(rows.out);
  // A ticket's line and a change's line are rows; the step lines say what
  // each step read and wrote, in Trac's words.
  const char* const ticketRow = "1 code closed ines Lamp stays dark after a power cut";
  EXPECT_TRUE(std::find(rowLines.begin(), rowLines.end(), ticketRow) != rowLines.end());
  EXPECT_TRUE(std::find(stepLines.begin(), stepLines.end(), ticketRow) == stepLines.end());
  EXPECT_TRUE(InOrder(stepLines, rowLines)) << steps.out;
  EXPECT_LT(stepLines.size(), rowLines.size());
  for (const char* line : {"Tickets: 5 read, 5 written with their custom values, 2 versions",
                           "Ticket changes: 20 read, 19 written, 1 left out",
                           "Wiki pages: 7 revisions read, 6 written, 1 left out"}) {
    EXPECT_TRUE(Contains(steps.out, std::string("\n") + line + "\n")) << line << steps.out;
  }
  for (const std::string& line : rowLines) {
    EXPECT_FALSE(!line.empty() && line.back() == ' ') << "a line ends in a blank: " << line;
    for (const char* table : {"tktchng", "chng ", "Config", "Enums"}) {
      EXPECT_FALSE(line.rfind(table, 0) == 0) << "a CVSTrac table name heads: " << line;
    }
  }
  EXPECT_EQ(steps.out.find('\r'), std::string::npos) << "progress drawn into a pipe";
  EXPECT_EQ(stepLines.back(), "Conversion Completed");
  EXPECT_EQ(quiet.out, "Conversion Completed\n");
}

// The file gets every line, whatever standard output shows, and is made
// anew each run.
TEST(ConvertLog, LogFileHoldsTheWholeLog) {
  TLogProject project;
  const TProcessResult rows = project.folder.Run({"-v"});
  WriteFile(project.folder.SideFile("run.log"), "an older run\n");
  const TProcessResult quiet =
      project.folder.Run({"--quiet", "--log", project.folder.SideFile("run.log")});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "Conversion Completed\n");
  EXPECT_EQ(ReadFile(project.folder.SideFile("run.log")), rows.out);
}

// A real run ends its log with the report a dry run gives: what was renamed,
// left out and left behind, and where each side file went, then
// "Conversion Completed".
TEST(ConvertLog, RealRunClosesWithTheReportAndTheSideFiles) {
  TLogProject project;
  const TProcessResult run = project.folder.Run();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string report =
      run.out.substr(run.out.find("What the conversion changed beyond a plain copy:\n"));
  for (const std::string& line :
       std::vector<std::string>{"  custom fields renamed: ",
                                "  left out: 2\n"
                                "    1 ticket change without a field name\n"
                                "    1 wiki revision without an author\n",
                                "What stayed behind in CVSTrac (Trac got none of it):\n",
                                "  0 reports (Trac's reports are SQL of its own schema)\n",
                                "Files the conversion wrote beside the database:\n"}) {
    EXPECT_TRUE(Contains(report, line)) << line << "\n" << report;
  }
  for (const TSideFileKind& file : kSideFiles) {
    const std::string line =
        std::string("  ") + file.name + ": " + project.folder.SideFile(file.name) + "\n";
    EXPECT_TRUE(Contains(report, line)) << line << report;
  }
  EXPECT_TRUE(report.ends_with("\nConversion Completed\n")) << report;
}
