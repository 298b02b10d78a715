// Renders the main window to a PNG file after a small demo: the MD5 check
// and a conversion of the example project (example/devel.sql into
// example/trac.sql, a new Trac 0.11 database) in a temporary folder, shown
// under the names the window starts with. Usage: tracport_window_screenshot
// OUTPUT.png

#include <sys/stat.h>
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
  const std::string output =
      QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
  // As the program starts in a project's folder.
  const std::string project = dir.File("tide-gauge");
  if (mkdir(project.c_str(), 0700) != 0 || chdir(project.c_str()) != 0) return 1;
  ExecSql("devel.db", ReadFile(TRACPORT_EXAMPLE_DIR "/devel.sql"));
  ExecSql("trac.db", ReadFile(TRACPORT_EXAMPLE_DIR "/trac.sql"));
  TConversionSettings settings;
  settings.SourcePath = project + "/devel.db";
  settings.TargetPath = project + "/trac.db";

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
