// A CVSTrac database damaged in the middle of a table: the source is read a
// row at a time, so the run stops at the damaged row with SQLite's words,
// after storing the rows before it, and its log shows exactly those rows.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/conversion_folder.h"
#include "tests/support/test_support.h"

namespace {

// Overwrites the start of database page `page` (counted from 1) with 0xFF.
void SpoilPage(const std::string& path, long page, long pageSize) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page - 1) * pageSize);
  const std::string garbage(64, '\xFF');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

std::vector<std::string> LinesAfter(const std::string& text, const std::string& first) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool seen = false;
  for (std::string line; std::getline(in, line);) {
    if (seen) lines.push_back(line);
    seen = seen || line.rfind(first, 0) == 0;
  }
  return lines;
}

TEST(ConvertDamagedSource, StopsAtTheDamagedRowWithTheRowsBeforeItStored) {
  TConversionFolder folder("harbour light");
  BuildFixture(folder.source(), "cvstrac-project.sql");
  BuildTracFixture(folder.target(), "1.6");
  // Enough changes for many pages; the table is rebuilt so that its pages
  // follow one another in the file.
  ExecSql(folder.source(),
          "DELETE FROM tktchng;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO tktchng SELECT 1 + i % 7, 'ann', 1000 + i, 'status', 'new', "
          "printf('%.60c', 'x') FROM n;"
          "VACUUM;");
  const TRows pages = QueryRows(folder.source(),
                                "SELECT pageno FROM dbstat WHERE name = 'tktchng' "
                                "AND pagetype = 'leaf' ORDER BY pageno;");
  ASSERT_GT(pages.size(), 20U);
  const long pageSize = std::stol(QueryRows(folder.source(), "PRAGMA page_size;")[0][0]);
  SpoilPage(folder.source(), std::stol(pages[pages.size() / 2][0]), pageSize);

  const TProcessResult result = folder.Run({"--verbose"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Could not retrieve data \"SELECT * FROM tktchng;\" : database disk "
                            "image is malformed"),
            std::string::npos)
      << result.err;
  // Every change logged is stored, in order, and nothing else.
  const std::vector<std::string> logged = LinesAfter(result.out, "trac-admin.commands: ");
  const TRows stored =
      folder.Target("SELECT ticket, author, field FROM ticket_change ORDER BY rowid;");
  ASSERT_EQ(logged.size(), stored.size());
  EXPECT_GT(stored.size(), 100U);
  EXPECT_LT(stored.size(), 3000U);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(logged[i],
              std::to_string(i + 1) + " " + stored[i][0] + " " + stored[i][1] + " " + stored[i][2]);
  }
  // The steps before the changes are complete.
  EXPECT_EQ(folder.Target("SELECT count(*) FROM ticket;"),
            QueryRows(folder.source(), "SELECT count(*) FROM ticket;"));
}

}  // namespace
