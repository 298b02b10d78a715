// Renders the main window to a PNG file after a small demo: the "md5 test"
// and a conversion of the sample CVSTrac project into a new Trac 0.11 one,
// in a temporary folder. Usage: tracport_window_screenshot OUTPUT.png

#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/window/main_form.h"
#include "tests/support/test_support.h"
#include "tests/window/recording_dialogs.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: tracport_window_screenshot OUTPUT.png\n", stderr);
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("tracport"));

  TTempDir dir;
  TConversionSettings settings;
  settings.SourcePath = dir.File("devel.db");
  settings.TargetPath = dir.File("trac.db");
  BuildFixture(settings.SourcePath, "cvstrac-project.sql");
  BuildTracFixture(settings.TargetPath, "0.11");
  const std::string output =
      QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
  if (chdir(dir.path().c_str()) != 0) return 1;

  TRecordingDialogs dialogs;
  dialogs.passwordAnswers.push_back("demo");
  TForm1 form(settings, dialogs);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  QTest::mouseClick(form.Button4, Qt::LeftButton);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  for (const TRecordingDialogs::TFailure& failure : dialogs.failures) {
    std::fprintf(stderr, "failure shown: %s\n", failure.text.toUtf8().constData());
  }
  QCoreApplication::processEvents();
  if (!form.grab().save(QString::fromStdString(output), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  return dialogs.failures.empty() ? 0 : 1;
}
