#include "app/window/application_title.h"

#include <gtest/gtest.h>

TEST(ApplicationTitle, FileNameCutAtFirstDotWithTheRestInLowerCase) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/local/bin/tracport", "tracport"},
      {"/opt/TracPort.bin", "Tracport"},
      {"/opt/CVS2TRAC.EXE.old", "Cvs2trac"},
      {"tracport", "tracport"},
      {"/x/y.z/tool", "tool"},     // dots in folders do not count
      {"/opt/Ärger.sh", "Ärger"},  // the first character keeps its case
      {"/opt/ÉCLAIR", "Éclair"},   // the others are lowered beyond ASCII
      {"/opt/.hidden", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
  }
}
