// The window tests need one QApplication for the whole run; the offscreen
// platform unless the caller chose another (ctest sets it for each test, but
// listing the tests runs this too).

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
