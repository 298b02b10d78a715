#include "app/window/window_main.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/window/application_title.h"
#include "app/window/display_check.h"
#include "app/window/main_form.h"
#include "app/window/qt_modal_dialogs.h"

namespace {

const char* const kNoDisplayLine =
    "tracport: no display to open the window on; 'tracport convert' converts on the command line\n";

QtMessageHandler toolkitMessageHandler = nullptr;

// While the toolkit starts, its fatal error (no platform it can open) ends
// the program with the same line instead of an abort.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplayLine, stderr);
    std::_Exit(2);
  }
  if (toolkitMessageHandler != nullptr) toolkitMessageHandler(type, context, message);
}

}  // namespace

int RunWindow(int argc, char** argv, const TConversionSettings& settings) {
  if (!CanOpenDisplay(argc, argv, [](const char* name) { return std::getenv(name); })) {
    std::fputs(kNoDisplayLine, stderr);
    return 2;
  }
  toolkitMessageHandler = qInstallMessageHandler(StartupMessageHandler);
  QApplication application(argc, argv);
  qInstallMessageHandler(toolkitMessageHandler);
  QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));

  TQtModalDialogs dialogs;
  // The program's one main window.
  TForm1 Form1(settings, dialogs);
  Form1.show();
  return QApplication::exec();
}
